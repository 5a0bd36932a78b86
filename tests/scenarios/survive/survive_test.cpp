// Karveth survives what a long day of use does to it: every window opened in every state of the debuggee, a
// debuggee killed from outside, and many restarts, after which it holds no more of the system than before.
#include <windows.h>

#include <string>
#include <string_view>

#include "driver/record.h"
#include "scenario.h"

namespace {

// The windows of the View menu, by their items, and how the window that opens is titled. Where the item asks for a
// file first, `file` is given to its dialog.
struct Viewwindow {
  std::string_view item;
  std::string_view title;
  std::string_view file = {};
};

constexpr std::string_view kFiledialog = "View file";

constexpr Viewwindow kViewwindows[] = {
    {"Log", "Log data"},
    {"Executable modules", "Executable modules"},
    {"Memory", "Memory map"},
    {"Heap", "Heap map"},
    {"Threads", "Threads"},
    {"Windows", "Windows"},
    {"Handles", "Handles"},
    {"CPU", "CPU"},
    {"SEH chain", "SEH chain"},
    {"Patches", "Patches"},
    {"Call stack", "Call stack"},
    {"Breakpoints", "Breakpoints"},
    {"Watches", "Watch expressions"},
    {"References", "References"},
    {"Run trace", "Run trace"},
    {"Source", "Source"},
    {"Source files", "Source files"},
    {"File", "", "waiter.exe"},
    {"Text file", "", "notes.txt"},
};

// Windows that the CPU window's disassembler opens by its keys, once a module is in it.
struct Cpuwindow {
  std::string_view keys;
  std::string_view title;
};

constexpr Cpuwindow kCpuwindows[] = {
    {"Ctrl+N", "Names in"},
};

// The debuggee shows a message box and runs until it is closed, so it can be seen paused, running and ended.
constexpr std::string_view kDebuggee = "waiter.exe";
constexpr const char* kDebuggeebox = "Waiter";

// Karveth on DEBUGGEE, with the files that the View menu's file dialogs open, and SETTINGS when they are given.
Program Karvethon(std::string_view debuggee, std::string_view settings = {}) {
  Setup setup{.texts = {{"notes.txt", "Notes for the text viewer\r\n"}}};
  if (!settings.empty()) setup.texts.emplace_back("karveth.ini", settings);
  if (debuggee.empty()) setup.files = {std::string(kDebuggee)};
  return Debugger(debuggee, std::move(setup));
}

// Opens WINDOW from the View menu, and fails when it does not come; a grayed item is passed over.
void Openwindow(Program& karveth, const Viewwindow& window) {
  if (karveth.menustate({"View", window.item}).starts_with("grayed")) return;
  karveth.pickmenu({"View", window.item});
  if (!window.file.empty()) {
    karveth.filldialog(kFiledialog, {{"File name", window.file}});
    karveth.pressbutton(kFiledialog, "Open");
    karveth.expectnowindow(kFiledialog);
    return;
  }
  CHECK_MESSAGE(Waitchild(karveth.window(), window.title), "View > " << window.item << " opened no window");
}

// Karveth is alive and answers its messages.
void Expectanswers(Program& karveth) {
  DWORD_PTR ignored = 0;
  CHECK_MESSAGE(SendMessageTimeoutA(karveth.window(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored),
                "Karveth does not answer");
}

// Opens every window of the View menu, and with a debuggee those of the CPU window's keys too; Karveth must go on
// answering after each.
void Openeverywindow(Program& karveth, std::string_view state, bool withmodule) {
  for (const Viewwindow& window : kViewwindows) {
    INFO("with ", state, ": ", window.item);
    Openwindow(karveth, window);
    Expectanswers(karveth);
  }
  if (withmodule) {
    for (const Cpuwindow& window : kCpuwindows) {
      INFO("with ", state, ": ", window.keys);
      karveth.pickmenu({"View", "CPU"});
      const HWND disassembler = Childofclass(karveth.window(), "ACPUASM");
      karveth.click({60, 30}, Button::left, false, disassembler);
      karveth.press(window.keys);
      CHECK_MESSAGE(Waitchild(karveth.window(), window.title), window.keys << " opened no window");
    }
  }
  karveth.pickmenu({"Window", "Cascade"});
  karveth.screenshot(state);
}

// The rows of a table window, as its menu copies them; empty for a table without rows, which offers no copy.
std::string Copytable(Program& karveth, std::string_view title) {
  const HWND table = Waitchild(karveth.window(), title);
  REQUIRE_MESSAGE(table, "no window titled " << title);
  Activatechild(karveth, table);  // a stop or an end of the debuggee may have brought the CPU window over it
  karveth.openpopup({60, 40}, table);
  if (karveth.popupstate({"Copy to clipboard"}).empty()) {
    karveth.press("Esc");
    return {};
  }
  karveth.pickpopup({"Copy to clipboard", "Whole table"});
  return karveth.clipboard();
}

// The windows about the debuggee's process list nothing of it any more.
void Expectnorows(Program& karveth, std::string_view process) {
  for (std::string_view title : {"Executable modules", "Threads", "Memory map"}) {
    INFO(title);
    const std::string table = Copytable(karveth, title);
    CHECK_MESSAGE(table.find(process) == std::string::npos, title << " still lists the process:\n" << table);
  }
}

// The debuggee's box once it is shown, moved off Karveth's menu as a person drags it aside. The debuggee is no
// process of Karveth's own, so its box is found as any other program's.
HWND Debuggeebox() {
  HWND box = nullptr;
  for (int i = 0; i < 400 && !(box = FindWindowA(nullptr, kDebuggeebox)); ++i) Sleep(50);
  REQUIRE_MESSAGE(box, "the debuggee shows no box");
  SetWindowPos(box, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return box;
}

// A person brings the box to the front and clicks its OK. Karveth must not take the front back in between: a button
// that loses the focus while it is held down does not click.
void Closedebuggeebox() {
  const HWND box = Debuggeebox();
  const HWND ok = Waitchild(box, "OK");
  REQUIRE(ok);
  SetForegroundWindow(box);
  CHECK(Eventually([&] { return GetForegroundWindow() == box; }));
  RECT place{};
  GetWindowRect(ok, &place);
  scenario::Click({(place.left + place.right) / 2, (place.top + place.bottom) / 2});
  CHECK_MESSAGE(Eventually([&] { return !IsWindow(box); }), "the debuggee's box is still shown after a click on OK");
}

}  // namespace

TEST_CASE("Every window opens with no debuggee") {
  Program karveth = Karvethon({});
  Openeverywindow(karveth, "none", false);
  karveth.expecttitle("Karveth");
}

TEST_CASE("Every window opens over a paused debuggee") {
  Program karveth = Karvethon(kDebuggee);
  Expectlog(karveth, {"Program entry point"});
  Openeverywindow(karveth, "paused", true);
  karveth.expectmenustate({"Debug", "Run"}, "enabled");
}

TEST_CASE("Every window opens over a running debuggee") {
  Program karveth = Karvethon(kDebuggee);
  Expectlog(karveth, {"Program entry point"});
  karveth.press("F9");
  Debuggeebox();
  karveth.expectmenustate({"Debug", "Pause"}, "enabled");
  Openeverywindow(karveth, "running", true);
  karveth.expectmenustate({"Debug", "Pause"}, "enabled");
  Closedebuggeebox();
  Expectlog(karveth, {"Process terminated, exit code 1"});
}

TEST_CASE("Every window opens over a debuggee that has ended, and none lists it once it is closed") {
  Program karveth = Karvethon(kDebuggee);
  Expectlog(karveth, {"Program entry point"});
  karveth.press("F9");
  Closedebuggeebox();
  Expectlog(karveth, {"Process terminated, exit code 1"});
  Openeverywindow(karveth, "terminated", false);
  karveth.press("Alt+F2");
  karveth.expecttitle("Karveth");
  Expectnorows(karveth, "waiter");
  Openeverywindow(karveth, "closed", false);
}

TEST_CASE("A debuggee killed from outside is seen to end, and another can be opened") {
  Program karveth = Karvethon(kDebuggee);
  Expectlog(karveth, {"Program entry point"});
  for (std::string_view item : {"Executable modules", "Memory", "Threads"}) karveth.pickmenu({"View", item});

  SUBCASE("while it runs") {
    karveth.press("F9");
    Debuggeebox();
    karveth.killchild(kDebuggee, 77);
  }
  SUBCASE("while it is paused") { karveth.killchild(kDebuggee, 77); }

  Expectlog(karveth, {"Process terminated, exit code 4D (77.)"});
  karveth.expectmenustate({"Debug", "Run"}, "grayed");
  karveth.screenshot("killed");
  karveth.press("Alt+F2");
  karveth.expecttitle("Karveth");
  Expectnorows(karveth, "waiter");

  karveth.press("F3");
  karveth.filldialog("Open 32-bit executable", {{"File name", karveth.folder() + "\\waiter.exe"}});
  karveth.pressbutton("Open 32-bit executable", "Open");
  karveth.expecttitle("Karveth - waiter.exe");
  CHECK(Countinlog(karveth, "Program entry point", 2) == 2);
  karveth.press("F9");
  Closedebuggeebox();
  Expectlog(karveth, {"Process terminated, exit code 1"});
}

// The CPU window names the paused thread and its module in its title, and neither while the debuggee restarts.
std::string Windowtitle(HWND window) {
  char title[256] = "";
  GetWindowTextA(window, title, sizeof title);
  return title;
}

void Restart(Program& karveth, HWND cpu, const std::string& paused) {
  const auto restarting = [&] { return Windowtitle(cpu) != paused; };
  karveth.press("Ctrl+F2");
  // The console of the debuggee started before comes up in front of Karveth in its own time, and may take the keys
  // meant for Karveth, as it would take a person's: Ctrl+F2 is pressed again once Karveth is in front.
  constexpr int kQuickly = 250;  // looks, 20 ms apart
  for (int i = 0; i < kQuickly && !restarting(); ++i) Sleep(20);
  if (!restarting() && GetAncestor(GetForegroundWindow(), GA_ROOT) != karveth.window()) {
    scenario::Note("the debuggee's console took the keys; pressing Ctrl+F2 again");
    karveth.press("Ctrl+F2");
  }
  auto waitfor = [&](auto condition, const char* what) {
    for (int i = 0; i < 1000 && !condition(); ++i) Sleep(20);
    REQUIRE_MESSAGE(condition(), what << " (the CPU window reads " << Windowtitle(cpu) << ")");
  };
  waitfor(restarting, "the debuggee does not restart");
  waitfor([&] { return Windowtitle(cpu) == paused; }, "the restarted debuggee does not pause at its entry");
}

TEST_CASE("Fifty restarts leave Karveth's handles, GDI and USER objects and memory level") {
  // What restarts may leave behind without being a leak: a few handles and objects that the system caches, and
  // the memory that the heaps keep for reuse. A leak of one handle or object a restart shows as 45.
  constexpr uint32_t kHandlenoise = 15;
  constexpr uint32_t kObjectnoise = 10;
  constexpr uint64_t kMemorynoise = 1536 * 1024;
  constexpr int kWarmup = 5;
  constexpr int kRestarts = 50;

  // Restarts end the paused debuggee without asking.
  Program karveth =
      Debugger("counter.exe", {.texts = {{"karveth.ini", "[Settings]\r\nWarn when terminating process=0\r\n"}}});
  Expectlog(karveth, {"Program entry point"});
  karveth.pickmenu({"View", "Executable modules"});
  karveth.pickmenu({"View", "Threads"});
  karveth.pickmenu({"View", "CPU"});
  const HWND cpu = Childofclass(karveth.window(), "ACPU");
  const std::string paused = Windowtitle(cpu);
  REQUIRE(paused.find("counter") != std::string::npos);
  Usage warm;
  for (int restart = 1; restart <= kRestarts; ++restart) {
    INFO("restart ", restart);
    Restart(karveth, cpu, paused);
    if (restart == kWarmup) {
      REQUIRE(Countinlog(karveth, "Program entry point", kWarmup + 1) == kWarmup + 1);
      warm = karveth.usage();
    }
  }
  REQUIRE(Countinlog(karveth, "Program entry point", kRestarts + 1) == kRestarts + 1);
  const Usage last = karveth.usage();
  MESSAGE("after ", kWarmup, " restarts: ", scenario::Describe(warm));
  MESSAGE("after ", kRestarts, " restarts: ", scenario::Describe(last));
  CHECK(last.handles <= warm.handles + kHandlenoise);
  CHECK(last.gdiobjects <= warm.gdiobjects + kObjectnoise);
  CHECK(last.userobjects <= warm.userobjects + kObjectnoise);
  CHECK(last.privatebytes <= warm.privatebytes + kMemorynoise);
  karveth.screenshot("restarted");
}
