// The code analysis as a person reads it in the disassembler: the tables, text and handler of analysed.exe, the
// analysis read back from the user data, on shapes.exe a switch with its cases listed by value, loops and the
// arguments of Windows calls, and an analysis of a large system DLL interrupted with Space.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "scenario.h"

namespace {

// Goes to the address with Ctrl+G and copies the selected line and the `more` lines after it.
std::string Lines(Program& karveth, std::string_view where, int more) {
  Followexpression(karveth, "Enter expression to follow", where);
  std::string keys;
  for (int k = 0; k < more; ++k) keys += "Shift+Down ";
  if (!keys.empty()) karveth.press(keys);
  const std::string lines = Copyselection(karveth);
  CHECK_MESSAGE(lines.find(where) != std::string::npos, where << " is not in\n" << lines);
  return lines;
}

// Gives the frame the whole screen, for screenshots that show the comments; reading the log made it small.
void Widen(Program& karveth) {
  SetWindowPos(karveth.window(), HWND_TOP, 0, 0, 1280, 900, SWP_SHOWWINDOW);
  HWND cpu = Waitchild(karveth.window(), "CPU - main thread");
  RECT client;
  if (cpu && GetClientRect(GetParent(cpu), &client))
    SetWindowPos(cpu, HWND_TOP, 0, 0, client.right, client.bottom, SWP_SHOWWINDOW);
}

void Expectlines(const std::string& lines, std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts)
    CHECK_MESSAGE(lines.find(text) != std::string::npos, text << " is not in\n" << lines);
}

// The items of the list in the dialog titled `title`, and the list.
std::vector<std::string> Listitems(Program& karveth, std::string_view title, HWND& list) {
  HWND dialog = karveth.waitwindow(title);
  list = FindWindowExA(dialog, nullptr, "ListBox", nullptr);
  REQUIRE(list);
  std::vector<std::string> items;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT k = 0; k < count; ++k) {
    wchar_t text[256] = L"";
    if (SendMessageW(list, LB_GETTEXTLEN, k, 0) < 256)
      SendMessageW(list, LB_GETTEXT, k, reinterpret_cast<LPARAM>(text));
    std::string narrow;
    for (const wchar_t* c = text; *c; ++c) narrow += *c < 0x80 ? static_cast<char>(*c) : '?';
    items.push_back(narrow);
  }
  return items;
}

}  // namespace

TEST_CASE("Analysis: a jump table, text and a handler read as such, and the analysis comes back from the user data") {
  // Without the automatic analysis only Ctrl+A analyses, and the restart can only show what the user data kept.
  Program karveth = Debugger(
      "analysed.exe",
      {.texts = {{"karveth.ini",
                  "[Settings]\r\nAnalyse main module automatically=0\r\nWarn when terminating process=0\r\n"}}});
  Disassembler(karveth);
  karveth.press("Ctrl+A");
  Expectlog(karveth, {"Analysing analysed", "heuristical procedures"});
  karveth.press("Alt+C");
  // The four dwords of the jump table, then the text after them in pieces of 16 bytes.
  const std::string table = Lines(karveth, "00401078", 5);
  Expectlines(table, {"Switch table used at", "DD ", "ASCII \"Hello from the f\"", "ASCII \"ixture\",0"});
  Expectlines(Lines(karveth, "00401003", 0), {"SE handler installation"});
  Expectlines(Lines(karveth, "004010E8", 0), {"Structured exception handler"});
  Widen(karveth);
  karveth.screenshot("analysis-fixture");

  karveth.pickmenu({"File", "Exit"});  // closing the program writes its user data
  karveth.expectexit(0);
  karveth.restart();
  Expectlog(karveth, {"Program entry point"});
  karveth.press("Alt+C");
  Disassembler(karveth);
  CHECK(Lines(karveth, "00401078", 5) == table);
  Expectlines(Lines(karveth, "004010E8", 0), {"Structured exception handler"});
  karveth.screenshot("analysis-restored");
}

TEST_CASE("Analysis: a switch on 10 to 13, its cases listed by value, loops and the arguments of Windows calls") {
  Program karveth = Debugger("shapes.exe");
  Expectlog(karveth, {"Analysing shapes", "  2 loops, 1 switches"});
  karveth.press("Alt+C");
  HWND code = Disassembler(karveth);
  // MOV EAX,[ESP+4]; SUB EAX,0A; CMP; JA; JMP [EAX*4+table]; the four cases; the default.
  Expectlines(Lines(karveth, "00401049", 15), {"Switch (cases A..D)", "Case A of switch 0040104D",
                                               "Case D of switch 0040104D", "Default case of switch 0040104D"});
  Widen(karveth);
  karveth.screenshot("analysis-switch");

  karveth.openpopup({60, 6}, code);
  karveth.pickpopup({"Search for", "All switches"});
  REQUIRE(Waitchild(karveth.window(), "Switches recognized in"));
  karveth.press("End F10");  // the row of the switch, after the row of the selection
  karveth.pickpopup({"List switch cases"});
  HWND list = nullptr;
  const std::vector<std::string> cases = Listitems(karveth, "Follow case of switch", list);
  std::string listed;
  for (const std::string& item : cases) listed += "[" + item + "]";
  // Each entry is the case's text after its destination, which a blank separates from the value.
  CHECK_MESSAGE(listed == "[ A (10.)][ B (11.)][ C (12.)][ D (13.)]", listed);
  karveth.screenshot("analysis-switch-cases");
  karveth.click({30, 42}, Button::left, false, list);  // the fourth line, D
  karveth.press("Enter");
  karveth.expectnowindow("Follow case of switch");
  // Alt+C would show EIP: a click in the registers pane brings the CPU window up, Shift+Tab its disassembler.
  HWND registers = FindWindowExA(Waitchild(karveth.window(), "CPU - main thread"), nullptr, "ACPUREG", nullptr);
  REQUIRE(registers);
  karveth.click({120, 420}, Button::left, false, registers);
  karveth.press("Shift+Tab");
  const std::string followed = Copyselection(karveth);
  CHECK_MESSAGE(followed.find("00401074") != std::string::npos, followed);

  Followexpression(karveth, "Enter expression to follow", "00401094");
  karveth.screenshot("analysis-loops");

  // PUSH 24; PUSH title; PUSH text; PUSH 0; CALL [MessageBoxA].
  Expectlines(Lines(karveth, "0040100E", 4), {"Style = MB_YESNO|MB_ICONQUESTION|MB_APPLMODAL", "Title = \"Shapes\"",
                                              "Text = \"Go on?\"", "hOwner = NULL", "MessageBoxA"});
  // MOV ESI,[MessageBoxA]; XOR EBX,EBX; its pushes around a call of GetModuleHandleA; PUSH EBX; CALL ESI.
  Expectlines(Lines(karveth, "00401022", 8), {"hOwner => NULL", "Text = \"Done\"", "GetModuleHandleA", "MessageBoxA"});
  karveth.screenshot("analysis-call-arguments");
}

TEST_CASE("Analysis: the switch on 0 to 7 of t32.exe and w32.exe reads as a switch, a table of DD lines and cases") {
  struct Program32 {
    const char* file;
    const char* shortname;
    const char* start;    // the CMP of the switch
    const char* table;    // its jump table
    const char* jump;     // the table jump, as the table's comment names it
    const char* caseone;  // the destination of case 1
  };
  for (const Program32& program : {Program32{"t32.exe", "t32", "004089A3", "0040941C", "004089AC", "004089B3"},
                                   Program32{"w32.exe", "w32", "0040757B", "00407FF4", "00407584", "0040758B"}}) {
    CAPTURE(program.file);
    Program karveth = Debugger(program.file);
    karveth.patience(90);  // a program of some 50 kB of code, analysed in a loaded guest
    Expectlog(karveth, {"Analysing " + std::string(program.shortname), "switches"});
    karveth.press("Alt+C");
    Disassembler(karveth);
    Expectlines(Lines(karveth, program.start, 2), {"Switch (cases 0..7)"});
    Expectlines(Lines(karveth, program.table, 7), {std::string("Switch table used at ") + program.jump, "DD "});
    Expectlines(Lines(karveth, program.caseone, 0), {std::string("Case 1 of switch ") + program.start});
    Widen(karveth);
    karveth.screenshot(std::string(program.shortname) + "-switch-table");
  }
}

TEST_CASE("Analysis: Space during the analysis of a large DLL interrupts it and leaves the DLL unanalysed") {
  Program karveth = Debugger("counter.exe");
  Expectlog(karveth, {"Analysing counter"});
  karveth.press("Alt+C");
  Disassembler(karveth);
  // KERNELBASE has far more code than the sample: an analysis that a person can interrupt.
  Followexpression(karveth, "Enter expression to follow", "CreateFileW");
  karveth.press("Shift+Down Shift+Down Shift+Down Shift+Down Shift+Down Shift+Down");
  const std::string unanalysed = Copyselection(karveth);
  // Space typed while Ctrl+A analyses: the analyser finds it among the keys waiting at its first check.
  karveth.press("Ctrl+A Space");
  const std::string log = Expectlog(karveth, {"Analysis interrupted"});
  CHECK_MESSAGE(log.find("Analysing kernelba") == std::string::npos, log);
  karveth.screenshot("analysis-interrupted");
  karveth.press("Alt+C");
  Disassembler(karveth);
  Followexpression(karveth, "Enter expression to follow", "CreateFileW");
  karveth.press("Shift+Down Shift+Down Shift+Down Shift+Down Shift+Down Shift+Down");
  CHECK(Copyselection(karveth) == unanalysed);
  // No assembler dialog came up: the Space went to the analysis, not to the disassembler.
  karveth.expectnowindow("Assemble at");
}
