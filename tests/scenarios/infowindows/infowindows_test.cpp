// The windows about the debuggee's system objects, over a program that holds a dialog, handles of several kinds and
// an exception handler registration of its own: the Windows list, the Handles window and the SEH chain.
#include <windows.h>

#include <string>

#include "scenario.h"

namespace {

constexpr int kFaultbutton = 1001;  // the fixture's "Fault" and "Add" buttons
constexpr int kAddbutton = 1002;

// The information window of that title, once it is open.
HWND Openedwindow(const Program& karveth, std::string_view title) {
  const HWND window = Waitchild(karveth.window(), title);
  REQUIRE_MESSAGE(window, "no window titled " << title);
  return window;
}

// Starts the fixture and runs it to the stop it makes itself, just after its registration is linked in.
void Runtoregistration(Program& karveth) {
  Expectlog(karveth, {"Program entry point"});
  karveth.press("F9");
  Expectlog(karveth, {"INT3 command at "});
}

// Lets the fixture open its dialog and returns one of its buttons.
HWND Fixturebutton(Program& karveth, int id) {
  karveth.press("F9");
  // The debuggee is no process of Karveth's own, so its dialog is found as any other program's.
  HWND button = nullptr;
  for (int i = 0; i < 400 && !button; ++i, Sleep(50)) {
    const HWND dialog = FindWindowA(nullptr, "Fixture dialog");
    button = dialog ? GetDlgItem(dialog, id) : nullptr;
  }
  REQUIRE(button);
  return button;
}

// Clicks the fixture's Add button and waits until its dialog holds the new control. A click that comes while the
// dialog is still being activated goes into the activation and is lost, so an unanswered click is given again.
void Clickadd(Program& karveth, HWND add) {
  const HWND dialog = GetParent(add);
  constexpr int kTries = 3;
  constexpr int kLooks = 100;  // 50 ms apart
  HWND added = nullptr;
  for (int attempt = 0; attempt < kTries && !added; ++attempt) {
    karveth.click({10, 8}, Button::left, false, add);
    for (int look = 0; look < kLooks && !added; ++look, Sleep(50)) {
      added = FindWindowExA(dialog, nullptr, "Button", "Added");
    }
  }
  REQUIRE_MESSAGE(added, "the fixture's dialog does not add its control");
}

}  // namespace

TEST_CASE("The Windows list shows the dialog's controls as a tree and finds a new one on Actualize") {
  Program karveth = Debugger("sysobjects.exe");
  Runtoregistration(karveth);
  const HWND add = Fixturebutton(karveth, kAddbutton);
  karveth.pickmenu({"View", "Windows"});
  const HWND windows = Openedwindow(karveth, "Windows");
  std::string table = Copyfrommenu(karveth, windows);
  CHECK(table.find("Fixture dialog") != std::string::npos);
  CHECK(table.find("Objects for the debugger") != std::string::npos);
  CHECK(table.find("#32770") != std::string::npos);
  CHECK(table.find("Option") != std::string::npos);  // the control of the nested child dialog
  CHECK(table.find("Added") == std::string::npos);
  karveth.screenshot("windows");
  Clickadd(karveth, add);
  table = Copyfrommenu(karveth, windows, true);
  CHECK(table.find("Added") != std::string::npos);
  karveth.screenshot("windows-actualized");
}

TEST_CASE("The Handles window names a registry key under its root, and Tab shows the native names") {
  Program karveth = Debugger("sysobjects.exe");
  Runtoregistration(karveth);
  karveth.pickmenu({"View", "Handles"});
  const HWND handles = Openedwindow(karveth, "Handles");
  std::string table = Copyfrommenu(karveth, handles);
  CHECK(table.find("HKEY_LOCAL_MACHINE\\") != std::string::npos);
  CHECK(table.find("sysobjects.dat") != std::string::npos);
  CHECK(table.find("SysobjectsMutex") != std::string::npos);
  CHECK(table.find("Thread") != std::string::npos);
  karveth.screenshot("handles");
  karveth.press("Tab");
  table = Copyfrommenu(karveth, handles);
  CharUpperA(table.data());  // Windows names the roots in capitals, Wine not
  CHECK(table.find("\\REGISTRY\\MACHINE\\") != std::string::npos);
  karveth.screenshot("handles-native");
}

TEST_CASE("The SEH chain window lists the main thread's registrations, and F2 on a handler stops there") {
  Program karveth = Debugger("sysobjects.exe");
  Runtoregistration(karveth);
  karveth.pickmenu({"View", "SEH chain"});
  const HWND seh = Openedwindow(karveth, "SEH chain of main thread");
  const std::string table = Copyfrommenu(karveth, seh);
  CHECK(table.find("Fixturehandler") != std::string::npos);
  karveth.click({60, 30}, Button::left, false, seh);
  karveth.press("Home");
  karveth.press("F2");
  karveth.screenshot("seh");
  const HWND fault = Fixturebutton(karveth, kFaultbutton);
  karveth.click({10, 8}, Button::left, false, fault);
  Expectlog(karveth, {"Access violation when writing to [00000000]"});
  karveth.press("Shift+F9");
  CHECK(Countinlog(karveth, "Breakpoint at sysobjec.Fixturehandler", 1) == 1);
  karveth.screenshot("seh-breakpoint");
}
