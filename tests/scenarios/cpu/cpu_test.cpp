// The CPU window as a person uses it: open a program, see where it stands, step through it, look at the registers.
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

// The CPU window, once its title begins with TITLE.
HWND Waitcpu(Program& karveth, std::string_view title) {
  HWND found = nullptr;
  for (int i = 0; i < 400 && !found; ++i, Sleep(50)) {
    Childsearch search{title, nullptr};
    EnumChildWindows(karveth.window(), Matchchild, reinterpret_cast<LPARAM>(&search));
    found = search.found;
  }
  INFO("no CPU window titled " << std::string(title));
  REQUIRE(found);
  return found;
}

BOOL CALLBACK Moveconsole(HWND window, LPARAM) {
  char text[512] = "";
  GetWindowTextA(window, text, sizeof text);
  const std::string_view title(text);
  if (IsWindowVisible(window) && title.ends_with("counter.exe") && !title.starts_with("Karveth")) {
    SetWindowPos(window, HWND_BOTTOM, 1200, 860, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  }
  return TRUE;
}

// The debuggee's console window comes up over Karveth's; it goes to a corner, below.
void Clearview(Program& karveth) {
  for (int i = 0; i < 20; ++i, Sleep(100)) EnumWindows(Moveconsole, 0);
  SetForegroundWindow(karveth.window());
  BringWindowToTop(karveth.window());
}

// Karveth on counter.exe, paused at the system's start-up breakpoint, its frame filling the screen.
Program Startpaused() {
  Setup setup;
  setup.texts = {{"karveth.ini", "[Settings]\nFirst pause=0\n[Placement]\nKarvTest=0,0,1280,900,1\n"}};
  return Debugger("counter.exe", std::move(setup));
}

// The registers pane's lines as "Copy all registers to clipboard" gives them.
}  // namespace

TEST_CASE("Opening a program shows it in the CPU window; F7 steps and the registers pane switches views") {
  Program karveth = Startpaused();
  HWND cpu = Waitcpu(karveth, "CPU - main thread, module ntdll");
  Clearview(karveth);
  karveth.screenshot("cpu-opened");
  const std::string before = Copyregisters(karveth, cpu);
  CHECK(before.find("EAX ") != std::string::npos);
  CHECK(before.find("EFL ") != std::string::npos);
  CHECK(before.find("ST0 ") != std::string::npos);
  karveth.press("F7");
  karveth.press("F7");
  std::string after = Copyregisters(karveth, cpu);
  for (int i = 0; i < 40 && after == before; ++i, Sleep(100)) after = Copyregisters(karveth, cpu);
  CHECK(after.find("EIP ") != std::string::npos);
  CHECK(after != before);
  HWND registers = FindWindowExA(cpu, nullptr, "ACPUREG", nullptr);
  karveth.click({40, 6}, Button::left, false, registers);  // the title: the next view
  std::string mmx = Copyregisters(karveth, cpu);
  for (int i = 0; i < 40 && mmx.find("MM0 ") == std::string::npos; ++i, Sleep(100)) mmx = Copyregisters(karveth, cpu);
  CHECK(mmx.find("MM0 ") != std::string::npos);
  CHECK(mmx.find("FST ") == std::string::npos);
  karveth.screenshot("cpu-stepped");
}
