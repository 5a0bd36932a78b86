#include "driver/log.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <sstream>

namespace scenario {
namespace {

constexpr DWORD kLook = 50;         // milliseconds between two looks for a window
constexpr int kChildlooks = 400;    // a child window is looked for 20 s
constexpr int kMenulooks = 100;     // a popup menu, 5 s
constexpr DWORD kLogwait = 30000;   // milliseconds that the log is copied again while it lacks a text
constexpr DWORD kLogpause = 500;    // between two copies of the log
constexpr int kLogfronttries = 10;  // of bringing the log in front for its menu
// Where Copylog puts the frame: the bottom right quarter of the guest's 1280 by 900 screen.
constexpr int kLogframeleft = 640, kLogframetop = 430, kLogframewidth = 640, kLogframeheight = 470;

// A visible child whose title begins with `name`, or whose class is `name`.
struct Childsearch {
  std::string_view name;
  bool byclass;
  HWND found;
};

BOOL CALLBACK Matchchild(HWND window, LPARAM data) {
  auto* wanted = reinterpret_cast<Childsearch*>(data);
  char text[256] = "";
  if (wanted->byclass)
    GetClassNameA(window, text, sizeof text);
  else
    GetWindowTextA(window, text, sizeof text);
  const std::string_view name = text;
  const bool match = wanted->byclass ? name == wanted->name : name.starts_with(wanted->name);
  if (!match || !IsWindowVisible(window)) return TRUE;
  wanted->found = window;
  return FALSE;
}

HWND Search(HWND parent, std::string_view name, bool byclass) {
  Childsearch search{name, byclass, nullptr};
  EnumChildWindows(parent, Matchchild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND Waitsearch(HWND parent, std::string_view name, bool byclass) {
  HWND child = nullptr;
  for (int i = 0; i < kChildlooks && !child; ++i, Sleep(kLook)) child = Search(parent, name, byclass);
  return child;
}

// What a window's popup item puts on the clipboard, once it holds `expected`.
std::string Copybypopup(Program& karveth, HWND window, POINT at, std::string_view item, std::string_view expected) {
  Clearclipboard();
  karveth.openpopup(at, window);
  karveth.pickpopup({item});
  karveth.expectclipboard(expected);
  return karveth.clipboard();
}

}  // namespace

HWND Findchild(HWND parent, std::string_view title) { return Search(parent, title, false); }
HWND Waitchild(HWND parent, std::string_view title) { return Waitsearch(parent, title, false); }

void Activatechild(const Program& karveth, HWND window) {
  const HWND frame = FindWindowExA(karveth.window(), nullptr, "MDIClient", nullptr);
  while (window && GetParent(window) != frame) window = GetParent(window);
  REQUIRE_MESSAGE(window, "the window is none of the frame's");
  SetForegroundWindow(karveth.window());
  SendMessageA(frame, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
}

void Settle(HWND window) {
  constexpr UINT kLongest = 20000;  // milliseconds
  DWORD_PTR answer = 0;
  SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, kLongest, &answer);
}

HWND Maincpu(const Program& karveth) {
  // A loaded guest can take long to load the program and open the CPU window.
  constexpr int kTries = 3;
  HWND cpu = nullptr;
  for (int i = 0; i < kTries && !cpu; ++i) cpu = Waitchild(karveth.window(), "CPU - main thread");
  REQUIRE_MESSAGE(cpu, "no CPU window of the main thread");
  return cpu;
}

HWND Disassembler(Program& karveth) {
  HWND code = FindWindowExA(Maincpu(karveth), nullptr, "ACPUASM", nullptr);
  REQUIRE(code);
  karveth.click({60, 6}, Button::left, false, code);
  return code;
}
HWND Disassembleratip(Program& karveth) {
  karveth.press("Alt+C");  // in front of the other windows, which a click would reach instead
  HWND code = Disassembler(karveth);
  karveth.type("*");
  return code;
}

std::string Copyregisters(Program& karveth, HWND cpu) {
  HWND registers = FindWindowExA(cpu, nullptr, "ACPUREG", nullptr);
  REQUIRE(registers);
  return Copybypopup(karveth, registers, {40, 40}, "Copy all registers to clipboard", "EAX ");
}

std::string Registersholding(Program& karveth, HWND cpu, std::string_view text) {
  std::string copied;
  Eventually([&] { return (copied = Copyregisters(karveth, cpu)).find(text) != std::string::npos; });
  return copied;
}

std::string Stepto(Program& karveth, std::string_view keys, std::string_view eip) {
  karveth.press(keys);
  const std::string wanted = "EIP " + std::string(eip);
  const std::string registers = Registersholding(karveth, Maincpu(karveth), wanted);
  REQUIRE_MESSAGE(registers.find(wanted) != std::string::npos, registers);
  return registers;
}

void Clearclipboard() {
  constexpr int kAttempts = 50;
  constexpr DWORD kPause = 20;  // milliseconds between two attempts
  for (int attempt = 0; attempt < kAttempts; ++attempt, Sleep(kPause)) {
    if (!OpenClipboard(nullptr)) continue;
    EmptyClipboard();
    CloseClipboard();
    return;
  }
}

std::string Copyselection(Program& karveth) {
  Clearclipboard();
  // Keys that come while a closing dialog hands the focus back reach no window, so an unanswered Ctrl+C is pressed
  // once more.
  karveth.press("Ctrl+C");
  if (!Eventually([&] { return !karveth.clipboard().empty(); })) karveth.press("Ctrl+C");
  CHECK(Eventually([&] { return !karveth.clipboard().empty(); }));
  return karveth.clipboard();
}

std::string Copyinformation(Program& karveth, HWND cpu, std::string_view wanted) {
  HWND information = FindWindowExA(cpu, nullptr, "ACPUINFO", nullptr);
  REQUIRE(information);
  std::string text;
  Eventually([&] {
    Clearclipboard();
    karveth.openpopup({40, 8}, information);
    karveth.pickpopup({"Copy pane to clipboard"});
    text = karveth.clipboard();
    return text.find(wanted) != std::string::npos;
  });
  CHECK_MESSAGE(text.find(wanted) != std::string::npos, "the information pane lacks ", wanted, "\n", text);
  return text;
}

void Followexpression(Program& karveth, std::string_view title, std::string_view expression) {
  karveth.pressfor("Ctrl+G", title);
  karveth.type(expression);
  karveth.press("Enter");
  karveth.expectnowindow(title);
}

HWND Childofclass(HWND parent, std::string_view windowclass) {
  const HWND child = Waitsearch(parent, windowclass, true);
  REQUIRE_MESSAGE(child, "no window of the class " << windowclass);
  return child;
}

std::string Copywatches(Program& karveth, HWND watches) {
  Activatechild(karveth, watches);
  MoveWindow(watches, 0, 0, 400, 120, TRUE);
  return Copybypopup(karveth, watches, {60, 30}, "Copy watches to clipboard", "Watch expressions");
}

std::string Watchvalue(const std::string& copy, std::string_view expression) {
  size_t start = 0;
  while (start < copy.size()) {
    size_t end = copy.find('\n', start);
    if (end == std::string::npos) end = copy.size();
    std::string_view line(copy.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with(expression) && line.size() > expression.size() && line[expression.size()] == ' ') {
      line.remove_prefix(expression.size());
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
      return std::string(line);
    }
    start = end + 1;
  }
  return "";
}

std::string Copyfromtable(Program& karveth, const char* what) {
  karveth.press("F10");
  karveth.pickpopup({"Copy to clipboard", what});
  return karveth.clipboard();
}

std::string Copyfrommenu(Program& karveth, HWND table, bool actualize) {
  constexpr POINT kRow{60, 60};  // on the third or fourth row, below the column titles
  if (actualize) {
    karveth.openpopup(kRow, table);
    karveth.pickpopup({"Actualize"});
  }
  karveth.openpopup(kRow, table);
  karveth.pickpopup({"Copy to clipboard", "Whole table"});
  return karveth.clipboard();
}

std::string Copytable(Program& karveth, HWND window, std::string_view expected) {
  Activatechild(karveth, window);
  karveth.press("Ctrl+PgUp");
  Copyfromtable(karveth, "Whole table");
  karveth.expectclipboard(expected);
  return karveth.clipboard();
}

int Rowholding(const std::string& table, std::string_view text) {
  constexpr int kHeaderlines = 2;  // the window's title and the column titles
  std::istringstream lines(table);
  std::string line;
  for (int row = -kHeaderlines; std::getline(lines, line); ++row)
    if (row >= 0 && line.find(text) != std::string::npos) return row;
  return -1;
}

void Answer(Program& karveth, std::string_view title, std::string_view text) {
  karveth.waitwindow(title);
  karveth.press("Home Shift+End");
  karveth.type(text);
  karveth.press("Enter");
  karveth.expectnowindow(title);
}

std::string Copylog(Program& karveth) {
  // Alt+L opens the log or brings it in front of the other windows, such as the CPU window.
  karveth.press("Alt+L");
  HWND log = Waitchild(karveth.window(), "Log data");
  REQUIRE(log);
  // A console program's window comes up at the top left corner of the screen: Karveth keeps out of its way.
  SetWindowPos(karveth.window(), HWND_TOP, kLogframeleft, kLogframetop, kLogframewidth, kLogframeheight,
               SWP_SHOWWINDOW);
  SetForegroundWindow(karveth.window());
  // The newest line is at the bottom, or as low as the frame shows it: a log opened below other windows may reach
  // past the frame's client area.
  HWND mdiclient = GetParent(log);
  RECT client;
  GetClientRect(log, &client);
  RECT shown;
  GetClientRect(mdiclient, &shown);
  MapWindowPoints(mdiclient, log, reinterpret_cast<POINT*>(&shown), 2);
  const POINT newest{std::min(client.right, shown.right) / 2, std::min(client.bottom, shown.bottom) - 6};
  // A stop of the running program brings the CPU window to the front, and it may come between Alt+L and the
  // clicks: then the menu that opened is the CPU window's, so it is closed and the log brought up again. While a
  // menu is open, Karveth handles no debug event, so the log is still the active window when its menu opened.
  auto logactive = [&] { return reinterpret_cast<HWND>(SendMessageA(mdiclient, WM_MDIGETACTIVE, 0, 0)) == log; };
  for (int tries = 0;; ++tries) {
    karveth.click(newest, Button::left, false, log);
    karveth.click(newest, Button::right, false, log);
    HWND menu = nullptr;
    for (int i = 0; i < kMenulooks && !(menu = FindWindowA("#32768", nullptr)); ++i) Sleep(kLook);
    if (menu && logactive()) break;
    REQUIRE_MESSAGE(tries < kLogfronttries, "the log does not come in front of the other windows");
    if (menu) karveth.press("Esc");
    karveth.press("Alt+L");
  }
  karveth.pickpopup({"Copy to clipboard", "Whole table"});
  return karveth.clipboard();
}

std::string Expectlog(Program& karveth, std::initializer_list<std::string_view> texts) {
  std::string log;
  const DWORD deadline = GetTickCount() + kLogwait;
  for (;;) {
    log = Copylog(karveth);
    bool all = true;
    for (std::string_view text : texts) all = all && log.find(text) != std::string::npos;
    if (all) return log;
    if (GetTickCount() > deadline) break;
    Sleep(kLogpause);
  }
  for (std::string_view text : texts)
    CHECK_MESSAGE(log.find(text) != std::string::npos, "the log lacks ", text, "\n", log);
  return log;
}

int Countinlog(Program& karveth, std::string_view text, int count) {
  int found = 0;
  for (const DWORD deadline = GetTickCount() + kLogwait; found < count && GetTickCount() < deadline; Sleep(kLogpause)) {
    const std::string log = Copylog(karveth);
    found = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++found;
  }
  return found;
}

}  // namespace scenario
