// Breakpoints as a person sets them: F2 on a command in a loop, F9, and where the program stops.
#include <windows.h>

#include <string>
#include <string_view>

#include "scenario.h"

TEST_CASE("F2 on a command in a loop stops there at every pass") {
  Program karveth = Debugger("counter.exe");
  REQUIRE(Waitchild(karveth.window(), "CPU - main thread"));
  HWND code = Childofclass(karveth.window(), "ACPUASM");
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
  REQUIRE(Waitchild(karveth.window(), "CPU - main thread"));
  HWND dump = Childofclass(karveth.window(), "ACPUDUMP");
  // The dump shows the data section, whose first dword is the total that Tick adds to.
  const POINT total{72, 20};
  karveth.click(total, Button::left, false, dump);
  karveth.openpopup(total, dump);
  karveth.pickpopup({"Breakpoint", "Memory, on write"});
  karveth.press("F9");
  CHECK(Countinlog(karveth, "Memory breakpoint when writing to [00402000]", 1) == 1);
  karveth.screenshot("memory-breakpoint");
}

TEST_CASE("A hardware breakpoint on write of a dword, set from the dump, stops after the write to it") {
  Program karveth = Debugger("counter.exe");
  REQUIRE(Waitchild(karveth.window(), "CPU - main thread"));
  HWND dump = Childofclass(karveth.window(), "ACPUDUMP");
  const POINT total{72, 20};
  karveth.click(total, Button::left, false, dump);
  karveth.openpopup(total, dump);
  karveth.screenshot("dump-hardware-menu");
  karveth.pickpopup({"Breakpoint", "Hardware, on write", "Dword"});
  karveth.press("F9");
  Expectlog(karveth, {"Hardware breakpoint 1 at "});
}
