// The disassembler, the assembler and the expressions as a person uses them on samples.exe: how commands, data and
// addresses read, walking the code, assembling, searching and evaluating.
#include <windows.h>

#include <string>
#include <string_view>

#include "codec/samples.h"
#include "scenario.h"

namespace {

using samples::Copycode;
using samples::Follow;
using samples::kFollow;
using samples::Startsamples;

// What the information pane says of the selected command.
std::string Information(Program& karveth, std::string_view wanted) {
  return Copyinformation(karveth, Maincpu(karveth), wanted);
}

}  // namespace

TEST_CASE("Disassembler: a command reads in each syntax, and a call through a thunk is named") {
  Program karveth = Startsamples();
  Disassembler(karveth);
  karveth.press("Down");
  std::string line = Copycode(karveth);
  CHECK_MESSAGE(line.find("8B46 04") != std::string::npos, line);
  CHECK_MESSAGE(line.find("MOV EAX,DWORD PTR DS:[ESI+4]") != std::string::npos, line);

  karveth.press("Alt+O");
  HWND options = karveth.waitwindow("Debugging options");
  SetWindowPos(options, nullptr, 640, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  karveth.filldialog("Debugging options", {{"IDEAL (Borland)", "on"}});
  karveth.pressbutton("Debugging options", "OK");
  karveth.expectnowindow("Debugging options");
  Disassembler(karveth);
  karveth.press("Down");
  line = Copycode(karveth);
  CHECK_MESSAGE(line.find("MOV EAX,[DWORD DS:ESI+4]") != std::string::npos, line);
  karveth.screenshot("ideal");

  karveth.press("Alt+O");
  options = karveth.waitwindow("Debugging options");
  SetWindowPos(options, nullptr, 640, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  karveth.filldialog("Debugging options", {{"HLA", "on"}});
  karveth.pressbutton("Debugging options", "OK");
  karveth.expectnowindow("Debugging options");
  Disassembler(karveth);
  karveth.press("Down");
  line = Copycode(karveth);
  CHECK_MESSAGE(line.find("mov([TYPE DWORD DS:ESI+4],EAX);") != std::string::npos, line);
  karveth.screenshot("hla");

  karveth.press("Alt+O");
  karveth.waitwindow("Debugging options");
  karveth.filldialog("Debugging options", {{"MASM (Microsoft)", "on"}});
  karveth.pressbutton("Debugging options", "OK");
  karveth.expectnowindow("Debugging options");
  Disassembler(karveth);
  Follow(karveth, "Leave");
  line = Copycode(karveth);
  CHECK_MESSAGE(line.find("CALL <JMP.&KERNEL32.ExitProcess>") != std::string::npos, line);
  karveth.screenshot("thunk-call");
}

TEST_CASE("Disassembler: stepping onto jumps and a return tells where they go") {
  Program karveth = Startsamples();
  Disassembler(karveth);
  Stepto(karveth, "F7", "00401005");
  Stepto(karveth, "F7", "00401008");
  Stepto(karveth, "F7", "0040100A");  // on JNE: both words are equal
  Information(karveth, "Jump is NOT taken");
  Stepto(karveth, "F7", "0040100C");  // on JE
  Information(karveth, "Jump is taken");
  karveth.screenshot("jump-taken");
  Stepto(karveth, "F7", "0040100F");
  Stepto(karveth, "F7", "00401014");
  Stepto(karveth, "F7", "00401019");
  Stepto(karveth, "F7", "004010A6");  // into the helper
  Stepto(karveth, "F7", "004010AA");  // on its RETN
  Information(karveth, "Return to 0040101E");
  karveth.screenshot("return");
}

TEST_CASE("Disassembler: texts, a float and a user label read as what they are") {
  Program karveth = Startsamples();
  Disassembler(karveth);
  Follow(karveth, "Equal");
  karveth.press("Down Down");  // PUSH Wide, PUSH Hello
  std::string line = Copycode(karveth);
  CHECK_MESSAGE(line.find("UNICODE \"Wide\"") != std::string::npos, line);
  karveth.press("Down");
  line = Copycode(karveth);
  CHECK_MESSAGE(line.find("ASCII \"Hello\"") != std::string::npos, line);
  karveth.press("Down");   // CALL of the helper, which has no name
  karveth.press("Enter");  // follows the call
  karveth.press("F10");
  karveth.pickpopup({"Label"});
  karveth.waitwindow("Add label at ");
  karveth.type("Start");
  karveth.press("Enter");
  karveth.expectnowindow("Add label at ");
  karveth.press("Minus");  // back to the call
  line = Copycode(karveth);
  CHECK_MESSAGE(line.find("CALL <samples.Start>") != std::string::npos, line);
  karveth.screenshot("user-label");

  karveth.press("Ctrl+A");
  Expectlog(karveth, {"Analysing samples"});
  karveth.press("Alt+C");
  Disassembler(karveth);
  Follow(karveth, "Pi");
  Eventually([&] { return (line = Copycode(karveth)).find("FLOAT") != std::string::npos; });
  CHECK_MESSAGE(line.find("DD FLOAT 3.141593") != std::string::npos, line);
  CHECK_MESSAGE(line.find("CONST PI") != std::string::npos, line);
  karveth.screenshot("float-pi");
}

TEST_CASE("Disassembler: Up and Page Up move by whole commands, and going down again returns to the same line") {
  Program karveth = Startsamples();
  Disassembler(karveth);
  Follow(karveth, "Leave");
  const std::string start = Copycode(karveth);
  for (int i = 0; i < 12; ++i) {
    karveth.press("Up");
    const std::string line = Copycode(karveth);
    CHECK_MESSAGE(line.find("???") == std::string::npos, line);
  }
  for (int i = 0; i < 12; ++i) karveth.press("Down");
  CHECK(Copycode(karveth) == start);
  karveth.press("PgUp");
  const std::string above = Copycode(karveth);
  CHECK(above != start);
  karveth.press("PgDn");
  CHECK(Copycode(karveth) == start);
  karveth.screenshot("walked");
}

TEST_CASE("Assembler: Space assembles with a comment and goes on; wrong and search-only lines are refused") {
  Program karveth = Startsamples();
  Disassembler(karveth);
  karveth.press("Space");
  HWND dialog = karveth.waitwindow("Assemble at 00401000");
  karveth.press("Home Shift+End");
  karveth.type("add eax,5 ;note");
  karveth.pressbutton("Assemble at 00401000", "Assemble");
  dialog = karveth.waitwindow("Assemble at 00401003");
  karveth.type("INC [EAX]");
  karveth.pressbutton("Assemble at 00401003", "Assemble");
  karveth.expectdialogtext("Assemble at 00401003", "Please specify operand size");
  karveth.screenshot("operand-size");
  karveth.press("Home Shift+End");
  karveth.type("MOV EAX,CONST");
  karveth.pressbutton("Assemble at 00401003", "Assemble");
  karveth.expectdialogtext("Assemble at 00401003", "Undefined operands allowed only for search");
  karveth.press("Esc");
  karveth.expectnowindow("Assemble at");
  (void)dialog;
  Disassembler(karveth);
  const std::string line = Copycode(karveth);
  CHECK_MESSAGE(line.find("83C0 05") != std::string::npos, line);
  CHECK_MESSAGE(line.find("ADD EAX,5") != std::string::npos, line);
  CHECK_MESSAGE(line.find("note") != std::string::npos, line);
  karveth.screenshot("assembled");
}

TEST_CASE("Expressions: Ctrl+G follows a module's export and refuses an unknown name") {
  Program karveth = Startsamples();
  Disassembler(karveth);
  Follow(karveth, "samples.Leave");
  const std::string line = Copycode(karveth);
  CHECK_MESSAGE(line.find("CALL <JMP.&KERNEL32.ExitProcess>") != std::string::npos, line);
  karveth.pressfor("Ctrl+G", kFollow);
  karveth.type("nosuch");
  karveth.press("Enter");
  karveth.expectdialogtext(kFollow, "Unknown identifier");
  karveth.screenshot("unknown-identifier");
  karveth.press("Esc");
}

TEST_CASE("Expressions: a condition ECX IN (3..5) in a counted loop pauses exactly three times") {
  Program karveth = Startsamples();
  Disassembler(karveth);
  Follow(karveth, "Count");
  karveth.press("Shift+F2");
  karveth.waitwindow("Add condition at ");
  karveth.type("ECX IN (3..5)");
  karveth.press("Enter");
  karveth.expectnowindow("Add condition at ");
  for (int pause = 1; pause <= 3; ++pause) {
    karveth.press("F9");
    CHECK(Countinlog(karveth, "Conditional breakpoint at ", pause) == pause);
  }
  karveth.press("F9");
  // The loop ran out; the program asks its question.
  CHECK(Eventually([] { return FindWindowA(nullptr, "Samples") != nullptr; }));
  CHECK(Countinlog(karveth, "Conditional breakpoint at ", 3) == 3);
  karveth.screenshot("condition-three");
}
