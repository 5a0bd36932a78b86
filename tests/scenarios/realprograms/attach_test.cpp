// Attaching to a program that runs already, Wine's own notepad, as a new user would: File > Attach, a pause, its
// code in the disassembler, and the end of it.
#include <windows.h>

#include <string>
#include <string_view>

#include "scenario.h"

namespace {

constexpr int kSlowpatience = 90;  // seconds: attaching reads some thirty DLLs of notepad's

// Wine's notepad, started outside Karveth and ended when the scenario is over.
class Runningnotepad {
 public:
  Runningnotepad() {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    char commandline[] = "C:\\windows\\notepad.exe";
    REQUIRE_MESSAGE(
        CreateProcessA(nullptr, commandline, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_),
        "cannot start notepad (error " << GetLastError() << ")");
    for (int i = 0; i < kSlowpatience * 20 && !window_; ++i, Sleep(50)) {
      window_ = FindWindowA(nullptr, "Untitled - Notepad");
    }
    REQUIRE_MESSAGE(window_, "notepad shows no window");
  }
  Runningnotepad(const Runningnotepad&) = delete;
  Runningnotepad& operator=(const Runningnotepad&) = delete;
  ~Runningnotepad() {
    TerminateProcess(process_.hProcess, 1);
    WaitForSingleObject(process_.hProcess, 5000);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }

  bool ended(DWORD milliseconds) const { return WaitForSingleObject(process_.hProcess, milliseconds) == WAIT_OBJECT_0; }

 private:
  PROCESS_INFORMATION process_ = {};
  HWND window_ = nullptr;
};

}  // namespace

TEST_CASE("Karveth attaches to Wine's running notepad, pauses it, shows its code and ends it") {
  Runningnotepad notepad;
  Program karveth = Debugger();
  karveth.patience(kSlowpatience);
  karveth.pickmenu({"File", "Attach"});
  karveth.waitwindow("Select process to attach");
  karveth.screenshot("process-list");
  karveth.press("End Enter");  // the newest process comes last
  Expectlog(karveth, {"Attached process paused at "});
  karveth.expecttitle("Karveth - notepad.exe");

  karveth.press("F9");
  karveth.expectmenustate({"Debug", "Pause"}, "enabled");
  karveth.press("F12");
  karveth.expectmenustate({"Debug", "Run"}, "enabled");

  // Its code by name, from the debugging information that notepad carries.
  karveth.pressfor("Ctrl+G", "Enter expression to follow");
  karveth.type("DoOpenFile");
  karveth.press("Enter");
  // The pause shows the thread whose event came last: the main thread, or the one through which Karveth attached
  // when its end was still on the way at F12.
  const HWND cpu = Waitchild(karveth.window(), "CPU - ");
  REQUIRE(cpu);
  CHECK(Eventually([&] {
    char title[256] = "";
    GetWindowTextA(cpu, title, sizeof title);
    return std::string_view(title).ends_with(", module notepad");
  }));
  karveth.press("Ctrl+C");  // the line followed to, which is selected: the procedure's first command
  karveth.expectclipboard("PUSH EBP");
  karveth.screenshot("code");

  karveth.press("Alt+F2");
  karveth.pressbutton("Process still active", "Yes");
  karveth.expecttitle("Karveth");
  CHECK_MESSAGE(notepad.ended(kSlowpatience * 1000), "notepad still runs after Karveth ended it");
  karveth.screenshot("ended");
}
