// Opening, running, the exceptions of a program and attaching, as a user does them: keys, menus and the log.
#include <windows.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "scenario.h"

namespace {

// Whether the log holds every one of `texts`.
bool Holdsall(const std::string& log, std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts)
    if (log.find(text) == std::string::npos) return false;
  return true;
}

// A program opens paused at its entry point; F9 runs it from there once the pause is logged, and the run goes on
// until the log holds `texts`. An F9 given while the debuggee's console comes to the front reaches no window of
// Karveth's, so F9 is given again while the program still stands paused with nothing new in the log for a while.
void Runfromentry(Program& karveth, std::initializer_list<std::string_view> texts) {
  std::string log = Expectlog(karveth, {"Program entry point"});
  for (const DWORD deadline = GetTickCount() + Patience(); GetTickCount() < deadline;) {
    karveth.press("F9");
    std::string before;
    const DWORD pressed = GetTickCount();
    while ((GetTickCount() - pressed < 5000 || log != before) && GetTickCount() < deadline) {
      before = log;
      log = Copylog(karveth);
      if (Holdsall(log, texts)) return;
      Sleep(200);
    }
    if (karveth.menustate({"Debug", "Run"}) != "enabled") break;
  }
  Expectlog(karveth, texts);
}

}  // namespace

TEST_CASE("A console program started with arguments runs to its end and can be started again") {
  Setup setup;
  setup.arguments = {"exit"};
  Program karveth = Debugger("faults.exe", std::move(setup));
  karveth.expecttitle("Karveth - faults.exe");
  Runfromentry(karveth, {"Console file '", "faults.exe'", "Arguments 'exit'", "New process with ID ",
                         "Main thread with ID ", "Debug string: 50% $done", "Process terminated, exit code 3"});
  karveth.press("Ctrl+F2");
  karveth.expecttitle("Karveth - faults.exe");
  Expectlog(karveth, {"Arguments 'exit'"});
}

TEST_CASE("An access violation stops the program until it is passed to it, and the paused program can be closed") {
  Setup setup;
  setup.arguments = {"write"};
  Program karveth = Debugger("faults.exe", std::move(setup));
  Runfromentry(karveth, {"Access violation when writing to [00000000]"});
  karveth.press("F9");
  CHECK(Countinlog(karveth, "Access violation when writing to [00000000]", 2) == 2);
  karveth.press("Shift+F9");
  Expectlog(karveth, {"Debugged program was unable to process exception"});
  karveth.press("Alt+F2");
  karveth.pressbutton("Process still active", "Yes");
  karveth.expecttitle("Karveth");
  Expectlog(karveth, {"Process terminated"});
}

TEST_CASE("A passed access violation reaches the program's own handler") {
  Setup setup;
  setup.arguments = {"handled"};
  Program karveth = Debugger("faults.exe", std::move(setup));
  Runfromentry(karveth, {"Access violation when writing to [00000000]"});
  karveth.press("Shift+F9");
  Expectlog(karveth, {"Process terminated, exit code 5"});
}

TEST_CASE("Karveth attaches to a running program, which goes on and loads a DLL") {
  Setup waitersetup;
  waitersetup.window = "Waiter";
  waitersetup.files = {"exports.dll"};
  Program waiter("waiter.exe", std::move(waitersetup));
  Program karveth = Debugger();
  karveth.pickmenu({"File", "Attach"});
  karveth.waitwindow("Select process to attach");
  karveth.press("End");
  karveth.press("Enter");
  Expectlog(karveth, {"Attached process paused at "});
  karveth.press("F9");
  waiter.press("Enter");
  waiter.expectexit(7);
}

TEST_CASE("With access violations ignored the violation is logged and the program's handler gets it at once") {
  Setup setup;
  setup.arguments = {"handled"};
  setup.texts = {{"karveth.ini", "[Settings]\nIgnore access violations=1\n"}};
  Program karveth = Debugger("faults.exe", std::move(setup));
  Runfromentry(karveth, {"Access violation when writing to [00000000]", "Process terminated, exit code 5"});
}

TEST_CASE("F3 opens a program chosen in the open dialog with the arguments typed there") {
  Setup setup;
  setup.files = {"faults.exe"};
  Program karveth = Debugger({}, std::move(setup));
  karveth.press("F3");
  const HWND dialog = karveth.waitwindow("Open 32-bit executable");
  // The arguments box comes with the extra controls, after the dialog's own.
  for (int i = 0; i < 400 && !Findchild(dialog, "Arguments:"); ++i) Sleep(50);
  karveth.filldialog("Open 32-bit executable", {{"File name", karveth.folder() + "\\faults.exe"}, {"Arguments", "exit"}});
  karveth.pressbutton("Open 32-bit executable", "Open");
  karveth.expecttitle("Karveth - faults.exe");
  Runfromentry(karveth, {"Arguments 'exit'", "Process terminated, exit code 3"});
}

TEST_CASE("From the system breakpoint F7 steps by the trap flag and F9 runs the program to its end") {
  Setup setup;
  setup.arguments = {"exit"};
  setup.texts = {{"karveth.ini", "[Settings]\nFirst pause=0\n"}};
  Program karveth = Debugger("faults.exe", std::move(setup));
  Expectlog(karveth, {"System startup breakpoint"});
  // A key given while the step still runs is refused, so F9 is given until the run it starts ends the program.
  karveth.press("F7");
  std::string log;
  for (const DWORD deadline = GetTickCount() + 30000; GetTickCount() < deadline; Sleep(500)) {
    karveth.press("F9");
    log = Copylog(karveth);
    if (log.find("Process terminated, exit code 3") != std::string::npos) break;
  }
  CHECK(log.find("Process terminated, exit code 3") != std::string::npos);
  CHECK(log.find("Single step event") == std::string::npos);
}

TEST_CASE("With Stop on new DLL the program pauses when it loads a DLL, and the modules window shows it") {
  Setup setup;
  setup.files = {"exports.dll"};
  setup.texts = {{"karveth.ini", "[Settings]\nStop on new DLL=1\n"}};
  Program karveth = Debugger("threaded.exe", std::move(setup));
  Runfromentry(karveth, {"Break on new module(s)"});
  const HWND modules = Waitchild(karveth.window(), "Executable modules");
  REQUIRE_MESSAGE(modules, "the modules window did not open at the new DLL");
  karveth.screenshot("new-dll");
  karveth.openpopup({60, 60}, modules);
  karveth.pickpopup({"Copy to clipboard", "Whole table"});
  karveth.expectclipboard("exports");
}
