#include <algorithm>
#include <string>
#include <vector>

#include "analysis/names/nametable.h"
#include "base/scope.h"
#include "framework/dialogs/history.h"
#include "framework/dialogs/placement.h"
#include "karveth/names.h"
#include "tests/fake/debuggee.h"
#include "tests/unit/check.h"

TEST_CASE("dialogs: a history keeps 24 texts, newest first, and a text equal but for case moves to the top") {
  Fakereset();
  REQUIRE(Createnametable() == 0);
  const Scopeexit cleanup([] {
    Destroynametable();
    Fakereset();
  });
  for (int i = 1; i <= 24; i++) Addtohistory(NAMETYPE_HISTFOLLOW, "text" + std::to_string(i));
  auto list = Loadhistory(NAMETYPE_HISTFOLLOW);
  REQUIRE(list.size() == 24);
  CHECK(list.front() == "text24");
  CHECK(list.back() == "text1");

  Addtohistory(NAMETYPE_HISTFOLLOW, "text25");  // the oldest falls out
  list = Loadhistory(NAMETYPE_HISTFOLLOW);
  CHECK(list.size() == 24);
  CHECK(list.back() == "text2");

  Addtohistory(NAMETYPE_HISTFOLLOW, "TEXT10");  // replaces text10 and moves to the top
  list = Loadhistory(NAMETYPE_HISTFOLLOW);
  CHECK(list.size() == 24);
  CHECK(list.front() == "TEXT10");
  CHECK(std::count(list.begin(), list.end(), "text10") == 0);

  Addtohistory(NAMETYPE_HISTFOLLOW, "");  // an empty text is never written
  CHECK(Loadhistory(NAMETYPE_HISTFOLLOW) == list);
  CHECK(Loadhistory(NAMETYPE_HISTDUMPFOLLOW).empty());  // histories of other types stay apart
}

TEST_CASE("dialogs: a short list written back deletes the older history places") {
  Fakereset();
  REQUIRE(Createnametable() == 0);
  const Scopeexit cleanup([] {
    Destroynametable();
    Fakereset();
  });
  Savehistory(NAMETYPE_HISTASSEMBLE, {"a", "b", "c"});
  Savehistory(NAMETYPE_HISTASSEMBLE, {"d"});
  CHECK(Loadhistory(NAMETYPE_HISTASSEMBLE) == std::vector<std::string>{"d"});
}

TEST_CASE("dialogs: placement next to the screen point") {
  struct Case {
    const char* what;
    Placementinput in;
    Dialogplace expected;
  };
  // A 200 x 100 dialog on a 1024 x 768 screen, characters 8 x 16 pixels.
  const Case cases[] = {
      {"above the point", {300, 400, 200, 100, 8, 16, 1024, 768}, {301, 299}},
      {"near the top: three lines below", {300, 50, 200, 100, 8, 16, 1024, 768}, {301, 98}},
      {"near the right edge: one character inside", {900, 400, 200, 100, 8, 16, 1024, 768}, {816, 299}},
      {"at the left edge: one character in", {2, 400, 200, 100, 8, 16, 1024, 768}, {8, 299}},
      {"below the bottom: lifted by a line", {300, 900, 200, 100, 8, 16, 1024, 768}, {301, 652}},
  };
  for (const auto& c : cases) {
    CAPTURE(c.what);
    const Dialogplace place = Dialogposition(c.in);
    CHECK(place.x == c.expected.x);
    CHECK(place.y == c.expected.y);
  }
  CHECK(Placesdialog(1, 10, 10));
  CHECK_FALSE(Placesdialog(1, -1, -1));
  CHECK(Placesdialog(1, -1, 10));
  CHECK_FALSE(Placesdialog(0, 10, 10));
}
