// A window opened while the CPU window is maximised: the CPU window keeps its maximised size.
#include <windows.h>

#include "callstack/nested.h"
#include "scenario.h"

TEST_CASE("The call stack opened over the maximised CPU window leaves the CPU window maximised") {
  Program karveth = Debugger("nested.exe");
  Runtoint3(karveth);
  const HWND cpu = Childofclass(karveth.window(), "ACPU");
  REQUIRE(cpu);
  Activatechild(karveth, cpu);
  karveth.press("F5");
  REQUIRE(Eventually([&] { return IsZoomed(cpu) != FALSE; }));
  karveth.press("Alt+K");
  const HWND stack = Childof(karveth, "ACALLSTK", "Call stack of main thread");
  karveth.screenshot("call-stack-over-maximised-cpu");
  CHECK(IsZoomed(stack));
  Activatechild(karveth, cpu);
  CHECK(Eventually([&] { return IsZoomed(cpu) != FALSE; }));
  karveth.screenshot("maximised-cpu-again");
}
