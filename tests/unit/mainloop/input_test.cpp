#include "engine/mainloop/input.h"
#include "tests/unit/check.h"

TEST_CASE("main loop: wheel notches become lines") {
  struct Case {
    int delta;
    bool ctrl;
    int lines;
  };
  const Case cases[] = {{120, false, 2}, {120, true, 6}, {1200, false, 16}, {-60, false, -1},
                        {30, false, 0},  {-1200, true, -16}};
  for (const Case& c : cases) {
    CAPTURE(c.delta);
    CHECK(Wheellines(c.delta, c.ctrl) == c.lines);
  }
}

TEST_CASE("main loop: only the menu bar's access letters pass with Alt") {
  CHECK(Ismenuaccessletter('f'));
  CHECK(Ismenuaccessletter('F'));
  CHECK(Ismenuaccessletter('t'));
  CHECK(!Ismenuaccessletter('q'));
  CHECK(!Ismenuaccessletter('o'));
}
