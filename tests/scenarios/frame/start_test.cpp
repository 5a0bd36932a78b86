// Karveth itself, as a user starts it.
#include "scenario.h"

TEST_CASE("Karveth starts into its frame, titled Karveth") {
  Program karveth = Debugger();
  karveth.expecttitle("Karveth");
  karveth.screenshot("frame");
}
