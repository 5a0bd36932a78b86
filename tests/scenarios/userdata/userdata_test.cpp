// A person's work on a program kept from one session to the next in its user-data file: a label, a comment, a
// breakpoint, a patch, a label in a system DLL and the trace count, all back after quitting and starting again
// without the program being analysed again; and dropped, with a line in the log, once the program was rebuilt.
#include <windows.h>

#include <fstream>
#include <string>
#include <string_view>

#include "scenario.h"

namespace {

constexpr char kConditions[] = "Condition to pause run trace";
constexpr char kFollow[] = "Enter expression to follow";
constexpr char kAddlabel[] = "Add label at ";

// counter.exe: the INC EAX after the call of Tick, and the loop's CMP EAX,0A after it.
constexpr char kCounting[] = "00401007";
constexpr char kCompare[] = "00401008";

// The first row of the table window that `keys` open, titled `title`, as "Copy to clipboard > Whole line" gives it.
std::string Firstrow(Program& karveth, const char* keys, std::string_view title) {
  karveth.press(keys);
  REQUIRE_MESSAGE(Waitchild(karveth.window(), title), "no window " << std::string(title));
  karveth.press("Home");
  return Copyfromtable(karveth, "Whole line");
}

// The address in the title of a dialog such as "Add label at 7B619A50".
std::string Dialogaddress(HWND dialog) {
  char title[256] = "";
  GetWindowTextA(dialog, title, sizeof title);
  const std::string_view text(title);
  return std::string(text.substr(text.size() >= 8 ? text.size() - 8 : 0));
}

// Ends the debuggee and Karveth, which writes the user data of every module.
void Quit(Program& karveth) {
  karveth.press("Alt+F2");
  karveth.pressbutton("Process still active", "Yes");
  Expectlog(karveth, {"Process terminated"});
  karveth.press("Alt+X");
  karveth.expectexit(0);
}

// The log once the restarted program stands at its entry; reading user data back may make the start slow.
std::string Restarted(Program& karveth) {
  karveth.restart();
  std::string log;
  for (int tries = 0; tries < 60 && log.find("Program entry point") == std::string::npos; ++tries, Sleep(1000))
    log = Copylog(karveth);
  REQUIRE_MESSAGE(log.find("Program entry point") != std::string::npos, log);
  return log;
}

}  // namespace

TEST_CASE("User data: labels, a comment, a breakpoint, a patch and the trace count come back without a new analysis") {
  Program karveth = Debugger("counter.exe");
  Expectlog(karveth, {"Analysing counter", "Program entry point"});
  karveth.press("Alt+C");
  Disassembler(karveth);
  karveth.press("Down Down");
  karveth.type(":");
  Answer(karveth, std::string("Add label at ") + kCounting, "Counting");
  karveth.type(";");
  Answer(karveth, std::string("Add comment at ") + kCounting, "counts the calls");
  karveth.press("F2 Down Space");
  Answer(karveth, std::string("Assemble at ") + kCompare, "CMP EAX,3");
  karveth.waitwindow("Assemble at 0040100B");  // the dialog goes on with the next command
  karveth.press("Esc");
  karveth.expectnowindow("Assemble at");

  std::string patch = Firstrow(karveth, "Ctrl+P", "Patches");
  CHECK_MESSAGE(patch.find("State=Active") != std::string::npos, patch);
  karveth.press("Space");
  patch = Copyfromtable(karveth, "Whole line");
  CHECK_MESSAGE(patch.find("State=Removed") != std::string::npos, patch);
  karveth.screenshot("patch-removed");

  // A label in a system DLL, which nobody analyses.
  karveth.press("Alt+C");
  Disassembler(karveth);
  karveth.pressfor("Ctrl+G", kFollow);
  Answer(karveth, kFollow, "kernel32.ExitProcess");
  karveth.type(":");
  const std::string labelled = Dialogaddress(karveth.waitwindow(kAddlabel));
  Answer(karveth, kAddlabel, "Leaving");

  // The pause condition is one of the saved variables of the main module's file.
  karveth.press("Ctrl+T");
  karveth.filldialog(kConditions, {{"Command count is", "on"}});
  karveth.press("Tab");
  karveth.type("100.");
  karveth.pressbutton(kConditions, "OK");
  karveth.expectnowindow(kConditions);

  Quit(karveth);
  CHECK(karveth.readfile("counter.udd").starts_with(std::string_view("Mod\0", 4)));

  // The analysis comes from the file: the log tells of no new one.
  const std::string log = Restarted(karveth);
  CHECK_MESSAGE(log.find("Analysing counter") == std::string::npos, log);
  karveth.press("Alt+C");
  Disassembler(karveth);
  const std::string breakpoint = Firstrow(karveth, "Alt+B", "Breakpoints");
  for (const char* part : {"Counting", "Active=Always", "counts the calls"})
    CHECK_MESSAGE(breakpoint.find(part) != std::string::npos, part << " is not in " << breakpoint);
  karveth.screenshot("breakpoint-restored");
  karveth.press("Space");  // off, so that the trace below runs through it

  // So are the analysis's call pairs: the call tree of Tick knows where it is called from.
  karveth.press("Alt+C");
  Disassembler(karveth);
  karveth.press("Ctrl+N");
  REQUIRE(Waitchild(karveth.window(), "Names in counter"));
  karveth.type("tick");
  REQUIRE(Waitchild(karveth.window(), "Find: TICK"));
  karveth.press("F10");
  karveth.pickpopup({"View call tree"});
  REQUIRE(Waitchild(karveth.window(), "Call tree"));
  const std::string tree = Copyfromtable(karveth, "Whole table");
  CHECK_MESSAGE(tree.find("counter.<ModuleEntryPoint>+2") != std::string::npos, tree);  // the CALL at 00401002
  karveth.screenshot("call-tree-restored");

  patch = Firstrow(karveth, "Ctrl+P", "Patches");
  CHECK_MESSAGE(patch.find("State=Removed") != std::string::npos, patch);
  CHECK_MESSAGE(patch.find("CMP EAX,3") != std::string::npos, patch);
  karveth.screenshot("patch-restored");

  karveth.press("Alt+C");
  Disassembler(karveth);
  karveth.pressfor("Ctrl+G", kFollow);
  Answer(karveth, kFollow, "Leaving");  // an unknown name keeps the dialog open with its message
  karveth.press("Ctrl+C");
  karveth.expectclipboard(labelled);  // the selected line begins with the address

  karveth.press("Ctrl+F11");  // opens the run trace at the entry
  karveth.press("Ctrl+F11");
  Expectlog(karveth, {"Conditional pause: 100. commands traced"});

  // Rebuilt, the program no longer matches its file.
  Quit(karveth);
  {
    std::ofstream program(karveth.folder() + "\\counter.exe", std::ios::binary | std::ios::app);
    program << std::string(512, '\0');
  }
  Restarted(karveth);
  Expectlog(karveth, {"  Size changed, discarding .udd data"});
  karveth.press("Alt+B");
  karveth.openpopup({60, 40}, Childofclass(karveth.window(), "ABPOINT"));
  CHECK(karveth.popupstate({"Copy to clipboard"}).empty());  // an empty table offers nothing to copy
  karveth.press("Esc");
}

TEST_CASE("Breakpoints window: a condition shows as When, Space disables it and the program runs through") {
  Program karveth = Debugger("counter.exe");
  Disassembler(karveth);
  karveth.press("Down Down Shift+F2");  // on INC EAX, which every pass runs
  karveth.waitwindow("Add condition at ");
  karveth.type("EAX==5");
  karveth.press("Enter");
  karveth.expectnowindow("Add condition at ");
  std::string row = Firstrow(karveth, "Alt+B", "Breakpoints");
  CHECK_MESSAGE(row.find("Active=When EAX==5") != std::string::npos, row);
  karveth.press("Space");
  row = Copyfromtable(karveth, "Whole line");
  CHECK_MESSAGE(row.find("Active=Disabled, inactive condition EAX==5") != std::string::npos, row);
  karveth.screenshot("breakpoint-disabled");
  karveth.press("F9");
  const std::string log = Expectlog(karveth, {"Process terminated, exit code 2D"});
  CHECK_MESSAGE(log.find("Conditional breakpoint") == std::string::npos, log);
}

TEST_CASE("User data: out of module, a label on the stack is kept in the program's file and comes back") {
  Setup setup;
  setup.texts = {{"karveth.ini", "[Settings]\r\nSave out-of-module user data=1\r\n"}};
  Program karveth = Debugger("counter.exe", std::move(setup));
  Expectlog(karveth, {"Program entry point"});
  karveth.press("Alt+C");
  Disassembler(karveth);
  karveth.pressfor("Ctrl+G", kFollow);
  Answer(karveth, kFollow, "ESP");  // the stack lies in no module
  karveth.type(":");
  Answer(karveth, kAddlabel, "Onstack");
  Quit(karveth);

  Restarted(karveth);
  karveth.press("Alt+C");
  Disassembler(karveth);
  karveth.pressfor("Ctrl+G", kFollow);
  Answer(karveth, kFollow, "Onstack");  // an unknown name keeps the dialog open with its message
  karveth.screenshot("stack-label-restored");
}
