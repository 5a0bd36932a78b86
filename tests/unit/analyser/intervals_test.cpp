// The value sets of the switch tracer.
#include "analysis/analyser/intervals.h"

#include "tests/unit/check.h"

TEST_CASE("removing ranges from a set of selector values") {
  Intervalset set;
  CHECK(Countintervalvalues(set) == -1);
  Removeunsignedrange(set, 14, 9);  // wraps: everything but 10..13 goes
  CHECK(Countintervalvalues(set) == 4);
  CHECK(set.lows[0] == 10);
  CHECK(set.highs[0] == 13);

  Intervalset split;
  for (uint32_t k = 0; k < 7; ++k) Removeinterval(split, 10 * k + 5, 10 * k + 6);
  CHECK(split.count == 8);
  Removeinterval(split, 100, 101);  // a ninth interval cannot be made
  CHECK(split.count == 8);
  CHECK(Countintervalvalues(split) == 0x100000000ll - 14);

  Intervalset signedset;
  Removesignedrange(signedset, 4, 0xFFFFFFFAu);  // signed order wraps: only -5..3 stays
  CHECK(Countintervalvalues(signedset) == 9);
  Removesignedrange(signedset, 0xFFFFFFFEu, 1);  // from -2 to 1
  CHECK(Countintervalvalues(signedset) == 5);
}
