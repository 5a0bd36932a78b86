// Opening, running, the exceptions of a program and attaching, as a user does them: keys, menus and the log.
#include <windows.h>

#include <string>
#include <string_view>

#include "scenario.h"

namespace {

struct Childsearch {
  std::string_view title;
  HWND found;
};

BOOL CALLBACK Matchchild(HWND window, LPARAM data) {
  auto* wanted = reinterpret_cast<Childsearch*>(data);
  char text[256] = "";
  GetWindowTextA(window, text, sizeof text);
  if (!std::string_view(text).starts_with(wanted->title) || !IsWindowVisible(window)) return TRUE;
  wanted->found = window;
  return FALSE;
}

HWND Findchild(HWND parent, std::string_view title) {
  Childsearch search{title, nullptr};
  EnumChildWindows(parent, Matchchild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The whole log as its window copies it to the clipboard.
std::string Copylog(Program& karveth) {
  // Alt+L opens the log or brings it in front of the other windows, such as the CPU window.
  karveth.press("Alt+L");
  HWND log = nullptr;
  for (int i = 0; i < 100 && !log; ++i, Sleep(50)) log = Findchild(karveth.window(), "Log data");
  REQUIRE(log);
  // A console program's window comes up at the top left corner of the screen: Karveth keeps out of its way.
  SetWindowPos(karveth.window(), HWND_TOP, 640, 430, 640, 470, SWP_SHOWWINDOW);
  SetForegroundWindow(karveth.window());
  // The newest line is at the bottom.
  RECT client;
  GetClientRect(log, &client);
  const POINT newest{client.right / 2, client.bottom - 6};
  // A stop of the running program brings the CPU window to the front, and it may come between Alt+L and the
  // clicks: then the menu that opened is the CPU window's, so it is closed and the log brought up again. While a
  // menu is open, Karveth handles no debug event, so the log is still the active window when its menu opened.
  HWND mdiclient = GetParent(log);
  auto logactive = [&] { return reinterpret_cast<HWND>(SendMessageA(mdiclient, WM_MDIGETACTIVE, 0, 0)) == log; };
  for (int tries = 0;; ++tries) {
    karveth.click(newest, Button::left, false, log);
    karveth.click(newest, Button::right, false, log);
    HWND menu = nullptr;
    for (int i = 0; i < 100 && !(menu = FindWindowA("#32768", nullptr)); ++i) Sleep(50);
    if (menu && logactive()) break;
    REQUIRE_MESSAGE(tries < 10, "the log does not come in front of the other windows");
    if (menu) karveth.press("Esc");
    karveth.press("Alt+L");
  }
  karveth.pickpopup({"Copy to clipboard", "Whole table"});
  return karveth.clipboard();
}

// Waits until the log holds every text, copying it anew while it does not yet.
void Expectlog(Program& karveth, std::initializer_list<std::string_view> texts) {
  std::string log;
  const DWORD deadline = GetTickCount() + 30000;
  for (;;) {
    log = Copylog(karveth);
    bool all = true;
    for (std::string_view text : texts) all = all && log.find(text) != std::string::npos;
    if (all) return;
    if (GetTickCount() > deadline) break;
    Sleep(500);
  }
  for (std::string_view text : texts) CHECK_MESSAGE(log.find(text) != std::string::npos, "the log lacks ", text, "\n", log);
}

// How often the log holds the text, once it holds it at least `count` times or the patience ran out.
int Countinlog(Program& karveth, std::string_view text, int count) {
  int found = 0;
  for (const DWORD deadline = GetTickCount() + 30000; found < count && GetTickCount() < deadline; Sleep(500)) {
    const std::string log = Copylog(karveth);
    found = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++found;
  }
  return found;
}

// A program opens paused at its entry point; F9 runs it from there once the pause is logged.
void Runfromentry(Program& karveth) {
  Expectlog(karveth, {"Program entry point"});
  karveth.press("F9");
}

}  // namespace

TEST_CASE("A console program started with arguments runs to its end and can be started again") {
  Setup setup;
  setup.arguments = {"exit"};
  Program karveth = Debugger("faults.exe", std::move(setup));
  karveth.expecttitle("Karveth - faults.exe");
  Runfromentry(karveth);
  Expectlog(karveth, {"Console file '", "faults.exe'", "Arguments 'exit'", "New process with ID ",
                      "Main thread with ID ", "Debug string: 50% $done", "Process terminated, exit code 3"});
  karveth.press("Ctrl+F2");
  karveth.expecttitle("Karveth - faults.exe");
  Expectlog(karveth, {"Arguments 'exit'"});
}

TEST_CASE("An access violation stops the program until it is passed to it, and the paused program can be closed") {
  Setup setup;
  setup.arguments = {"write"};
  Program karveth = Debugger("faults.exe", std::move(setup));
  Runfromentry(karveth);
  Expectlog(karveth, {"Access violation when writing to [00000000]"});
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
  Runfromentry(karveth);
  Expectlog(karveth, {"Access violation when writing to [00000000]"});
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
  Runfromentry(karveth);
  Expectlog(karveth, {"Access violation when writing to [00000000]", "Process terminated, exit code 5"});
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
  Runfromentry(karveth);
  Expectlog(karveth, {"Arguments 'exit'", "Process terminated, exit code 3"});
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
