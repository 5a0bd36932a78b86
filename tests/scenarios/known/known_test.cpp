// Known functions as a person meets them on samples.exe: the arguments of Windows calls in the stack pane, a user's
// own descriptions, the names of error codes, and the data that Karveth keeps and writes beside the program.
#include <windows.h>

#include <string>
#include <string_view>

#include "codec/samples.h"
#include "scenario.h"

namespace {

// The scenarios bring samples.exe to a known label under Karveth, copy a pane's text through the
// clipboard and search it for what should be shown. Runto has to come before Stackholding, because
// the arguments are on top of the stack only while the program stands at that label. The label and
// the address given to Runto describe the same place in samples.exe and must change together with
// it. The later scenarios also look at files that Karveth writes: samples.udd, loaddll.exe and
// errcode.bin.
constexpr char kSettings[] =
    "[Settings]\r\nFirst pause=1\r\nWarn when terminating process=0\r\n[Placement]\r\nKarvTest=0,0,1024,740,1\r\n";

using samples::Startsamples;

// Karveth on samples.exe with the user's own descriptions of its functions beside it.
Program Startsamples(std::string_view descriptions) {
  // The Setup argument selects the overload brought in from samples, so this does not call itself.
  return Startsamples(Setup{.texts = {{"samples.arg", std::string(descriptions)}}});
}

// Runs to the exported label NAME at the address EIP: Ctrl+G, then F4 on the pane's line.
void Runto(Program& karveth, std::string_view name, std::string_view eip) {
  Disassembler(karveth);
  Followexpression(karveth, "Enter expression to follow", name);
  karveth.press("F4");
  // The address must be written as the pane shows it, in eight digits, as in "EIP 00401071". A
  // stop anywhere else ends the scenario here, before another place's stack is compared.
  const std::string registers = Registersholding(karveth, Maincpu(karveth), "EIP " + std::string(eip));
  REQUIRE_MESSAGE(registers.find("EIP " + std::string(eip)) != std::string::npos, registers);
}

// The top LINES lines of the stack pane, copied once they hold TEXT.
std::string Stackholding(Program& karveth, int lines, std::string_view text) {
  HWND stack = FindWindowExA(Maincpu(karveth), nullptr, "ACPUSTACK", nullptr);
  REQUIRE(stack);
  std::string copied;
  Eventually([&] {
    // Emptied on each try, so that an earlier copy cannot pass for a new one. The rows are 13
    // pixels apart: for 4 lines the drag goes from y = 6 to y = 45, for 1 line it stays at 6.
    Clearclipboard();
    // Dragged over the values: a click on an address would make the addresses relative to it.
    karveth.drag({100, 6}, {100, 6 + 13 * (lines - 1)}, stack);
    karveth.press("Ctrl+C");
    copied = karveth.clipboard();
    return copied.find(text) != std::string::npos;
  });
  // If TEXT never comes, the last copy is still returned, so that the caller's check fails and
  // prints what the pane held.
  return copied;
}

}  // namespace

TEST_CASE("Known functions: MessageBoxA, wsprintfA and SendMessageA show their arguments by type") {
  Program karveth = Startsamples();
  Runto(karveth, "Print", "00401071");
  // The wait is for the last of the four arguments, the number; the format and the string lie
  // above it in the same copy.
  std::string stack = Stackholding(karveth, 4, "<%d>");
  CHECK_MESSAGE(stack.find("<%s>") != std::string::npos, stack);
  CHECK_MESSAGE(stack.find("<%d>") != std::string::npos, stack);
  CHECK_MESSAGE(stack.find("\"%s %d\"") != std::string::npos, stack);
  karveth.screenshot("wsprintf");

  Runto(karveth, "Settext", "00401085");
  // The fourth argument of SendMessageA has a meaning only through the message, so it reads as a
  // text here because the message is WM_SETTEXT.
  stack = Stackholding(karveth, 4, "Text = ");
  CHECK_MESSAGE(stack.find("WM_SETTEXT") != std::string::npos, stack);
  CHECK_MESSAGE(stack.find("Text = \"Hello\"") != std::string::npos, stack);
  karveth.screenshot("sendmessage");

  Runto(karveth, "Ask", "00401099");
  stack = Stackholding(karveth, 4, "Style = ");
  CHECK_MESSAGE(stack.find("hOwner = NULL") != std::string::npos, stack);
  CHECK_MESSAGE(stack.find("Text = \"Go on?\"") != std::string::npos, stack);
  CHECK_MESSAGE(stack.find("Title = \"Samples\"") != std::string::npos, stack);
  // MB_APPLMODAL has the value 0 and sets no bit, yet it is expected by name beside the two other
  // flags.
  CHECK_MESSAGE(stack.find("Style = MB_YESNO|MB_ICONQUESTION|MB_APPLMODAL") != std::string::npos, stack);
  karveth.screenshot("messagebox");
}

TEST_CASE("Known functions: the debuggee's own descriptions are loaded, and a faulty line keeps what came before") {
  {
    // "Greeting" is used twice: as the parameter's name in this description, which the stack pane
    // must show, and as the label to run to.
    Program karveth = Startsamples("STDFUNC Greet\r\n  Greeting ASCII\r\nEND\r\n");
    Expectlog(karveth, {"Loading function descriptions from 'samples.arg'"});
    Runto(karveth, "Greeting", "00401026");
    const std::string stack = Stackholding(karveth, 1, "Greeting = ");
    CHECK_MESSAGE(stack.find("Greeting = \"Hello\"") != std::string::npos, stack);
    karveth.screenshot("own-description");
  }
  {
    // The same description with an ellipsis added as its third line, which is the line the log has
    // to name.
    Program karveth = Startsamples("STDFUNC Greet\r\n  Greeting ASCII\r\n  ...\r\nEND\r\n");
    Expectlog(karveth, {"Loading function descriptions from 'samples.arg'",
                        "  Line 3: Ellipsys is allowed only in FUNCTION in"});
    karveth.screenshot("faulty-description");
    Runto(karveth, "Ask", "00401099");  // the shipped descriptions stay
    const std::string stack = Stackholding(karveth, 4, "Style = ");
    CHECK_MESSAGE(stack.find("Style = MB_YESNO|MB_ICONQUESTION|MB_APPLMODAL") != std::string::npos, stack);
  }
}

TEST_CASE("Known functions: the registers pane names the last error after a failed open") {
  Program karveth = Startsamples();
  Runto(karveth, "Opened", "00401060");
  const std::string registers = Registersholding(karveth, Maincpu(karveth), "ERROR_FILE_NOT_FOUND");
  CHECK_MESSAGE(registers.find("LastErr ERROR_FILE_NOT_FOUND (00000002)") != std::string::npos, registers);
  karveth.screenshot("lasterror");
}

TEST_CASE("Known functions: the analysis is kept over a restart in the user data file") {
  Program karveth = Startsamples();
  Disassembler(karveth);
  karveth.press("Ctrl+A");
  Expectlog(karveth, {"Analysing samples"});
  karveth.pickmenu({"File", "Exit"});  // closing the program writes its user data
  karveth.expectexit(0);
  CHECK(!karveth.readfile("samples.udd").empty());
  // Ctrl+A is not pressed again after this, so what the disassembler shows below about Pi has to
  // come from the saved file.
  karveth.restart();
  Expectlog(karveth, {"Program entry point"});
  karveth.press("Alt+C");
  Disassembler(karveth);
  Followexpression(karveth, "Enter expression to follow", "Pi");
  std::string line;
  // The line is copied anew until it reads as a float constant; the last copy stays in line for
  // the message and the check below.
  CHECK(Eventually([&] {
    Clearclipboard();
    karveth.press("Ctrl+C");
    line = karveth.clipboard();
    return line.find("DD FLOAT 3.141593") != std::string::npos;
  }));
  INFO(line);
  CHECK(line.find("CONST PI") != std::string::npos);
  karveth.screenshot("analysis-restored");
}

TEST_CASE("Known functions: opening a DLL writes its loader, and -SERVICE compiles an error list") {
  {
    Program karveth = Debugger("stdadd.dll");
    karveth.waitwindow("Request to load DLL");
    karveth.pressbutton("Request to load DLL", "Yes");
    // The loader is written only after the answer, so the file is polled; "MZ" is the signature
    // that opens a Windows executable.
    CHECK(Eventually([&] { return karveth.readfile("loaddll.exe").starts_with("MZ"); }));
  }
  {
    Setup setup;
    setup.texts = {
        {"karveth.ini", kSettings},
        {"errcode.dat", "; two codes\r\n00000002 \"ERROR_FILE_NOT_FOUND\"\r\n00000005 \"ERROR_ACCESS_DENIED\"\r\n"}};
    setup.arguments = {"-SERVICE"};
    Program karveth = Debugger({}, std::move(setup));
    Expectlog(karveth, {"Processing string data from 'errcode.dat'"});
    // The log line tells only that the list is being processed, so the compiled file is awaited on
    // its own.
    CHECK(Eventually([&] { return !karveth.readfile("errcode.bin").empty(); }));
    karveth.screenshot("service");
  }
}
