// The CPU window opened over a maximised window: it opens maximised, and the two share the maximised state from then
// on, as the children of one MDI client do.
#include <windows.h>

#include "scenario.h"

TEST_CASE("The CPU window opened over the maximised log opens maximised, and restoring the log restores both") {
  Program karveth = Debugger();
  karveth.press("Alt+L");
  const HWND log = Waitchild(karveth.window(), "Log data");
  REQUIRE(log);
  karveth.press("F5");
  karveth.expecttitle("Karveth - [Log data]");

  karveth.press("Alt+C");
  const HWND cpu = Childofclass(karveth.window(), "ACPU");
  karveth.expecttitle("Karveth - [CPU]");
  CHECK(IsZoomed(cpu));
  karveth.screenshot("cpu-over-maximised-log");
  Activatechild(karveth, log);
  karveth.expecttitle("Karveth - [Log data]");
  CHECK(IsZoomed(log));

  karveth.press("F5");
  karveth.expecttitle("Karveth");
  Activatechild(karveth, cpu);  // answered once the CPU window is the active child
  CHECK_FALSE(IsZoomed(cpu));
  karveth.expecttitle("Karveth");
  karveth.screenshot("both-restored");
}
