// Breakpoints as a person sets them: F2 on a command in a loop, F9, and where the program stops.
#include <windows.h>

#include <string>
#include <string_view>

#include "scenario.h"

namespace {

struct Childsearch {
  std::string_view prefix;
  const char* windowclass;
  HWND found;
};

BOOL CALLBACK Matchchild(HWND window, LPARAM data) {
  auto* wanted = reinterpret_cast<Childsearch*>(data);
  char text[256] = "";
  if (wanted->windowclass) GetClassNameA(window, text, sizeof text);
  else GetWindowTextA(window, text, sizeof text);
  const std::string_view name = text;
  const bool match = wanted->windowclass ? name == wanted->windowclass : name.starts_with(wanted->prefix);
  if (!match || !IsWindowVisible(window)) return TRUE;
  wanted->found = window;
  return FALSE;
}

HWND Waitchild(Program& karveth, std::string_view title, const char* windowclass = nullptr) {
  HWND found = nullptr;
  for (int i = 0; i < 400 && !found; ++i, Sleep(50)) {
    Childsearch search{title, windowclass, nullptr};
    EnumChildWindows(karveth.window(), Matchchild, reinterpret_cast<LPARAM>(&search));
    found = search.found;
  }
  REQUIRE(found);
  return found;
}

}  // namespace

TEST_CASE("F2 on a command in a loop stops there at every pass") {
  Program karveth = Debugger("counter.exe");
  Waitchild(karveth, "CPU - main thread");
  HWND code = Waitchild(karveth, "", "ACPUASM");
  // The selection stands on the entry, XOR EAX, EAX; the CALL of the loop follows it.
  karveth.click({60, 6}, Button::left, false, code);
  karveth.press("Down F2 F9");
  CHECK(Countinlog(karveth, "Breakpoint at ", 1) == 1);
  karveth.press("F9");
  CHECK(Countinlog(karveth, "Breakpoint at ", 2) == 2);
  karveth.screenshot("breakpoint-second-pass");
}

TEST_CASE("A memory breakpoint on write stops at the write to the watched bytes") {
  Program karveth = Debugger("counter.exe");
  Waitchild(karveth, "CPU - main thread");
  HWND dump = Waitchild(karveth, "", "ACPUDUMP");
  // The dump shows the data section, whose first dword is the total that Tick adds to.
  const POINT total{72, 20};
  karveth.click(total, Button::left, false, dump);
  karveth.click(total, Button::right, false, dump);
  karveth.pickpopup({"Breakpoint", "Memory, on write"});
  karveth.press("F9");
  CHECK(Countinlog(karveth, "Memory breakpoint when writing to [00402000]", 1) == 1);
  karveth.screenshot("memory-breakpoint");
}
