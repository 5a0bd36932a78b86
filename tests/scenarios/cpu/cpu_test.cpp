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

// The registers pane's lines as "Copy all registers to clipboard" gives them.
std::string Copyregisters(Program& karveth, HWND cpu) {
  HWND registers = FindWindowExA(cpu, nullptr, "ACPUREG", nullptr);
  REQUIRE(registers);
  karveth.click({40, 40}, Button::right, false, registers);
  karveth.pickpopup({"Copy all registers to clipboard"});
  return karveth.clipboard();
}

}  // namespace

TEST_CASE("Opening a program shows its entry in the CPU window, and F7 steps with the registers following") {
  Program karveth = Debugger("counter.exe");
  HWND cpu = Waitcpu(karveth, "CPU - main thread, module counter");
  karveth.screenshot("cpu-opened");
  const std::string before = Copyregisters(karveth, cpu);
  CHECK(before.find("EAX ") != std::string::npos);
  CHECK(before.find("EFL ") != std::string::npos);
  karveth.press("F7");  // XOR EAX, EAX
  karveth.press("F7");  // CALL Tick
  karveth.expectclipboard("EAX");
  const std::string inside = Copyregisters(karveth, cpu);
  CHECK(inside.find("EAX 00000000") != std::string::npos);
  karveth.screenshot("cpu-stepped");
}
