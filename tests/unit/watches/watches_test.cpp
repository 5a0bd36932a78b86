// Watch expressions in the name table: insertion, deletion, lookup and renumbering after names went behind the
// list's back.
#include <string>
#include <vector>

#include "analysis/names/nametable.h"
#include "karveth/names.h"
#include "karveth/watches.h"
#include "tests/unit/check.h"
#include "views/watches/watchlist.h"

namespace {

struct Freshwatches {
  Freshwatches() {
    REQUIRE(Createnametable() == 0);
    gWatchcount = 0;
    gWatchesdirty = 0;
    gWatchselected = 1;
  }
  ~Freshwatches() { Destroynametable(); }
};

std::vector<std::string> All() { return Listwatches(); }

std::string Watch(int n) {
  char text[TEXTLEN];
  Getwatch(n, text);
  return text;
}

}  // namespace

TEST_CASE("watches: insert, delete and look up by number") {
  Freshwatches fresh;
  CHECK(Insertwatch(1, "EAX") == 1);
  CHECK(Insertwatch(0, "EBX") == 2);   // below 1: first
  CHECK(Insertwatch(7, "ECX") == 3);   // above the count: appended
  CHECK(Insertwatch(2, "EDX") == 4);
  CHECK(All() == std::vector<std::string>{"EBX", "EDX", "EAX", "ECX"});
  CHECK(Insertwatch(-1, "ESI") == -1);
  CHECK(Insertwatch(1, "") == -1);
  CHECK(Insertwatch(1, nullptr) == -1);
  CHECK(Deletewatch(0) == -1);
  CHECK(Deletewatch(5) == -1);
  CHECK(Deletewatch(2) == 3);
  CHECK(All() == std::vector<std::string>{"EBX", "EAX", "ECX"});
  char text[TEXTLEN];
  CHECK(Findname(4, NAMETYPE_WATCH, text) == 0);  // the old last number is free again
  CHECK(Watch(3) == "ECX");
  CHECK(Getwatch(4, text) == 0);
  CHECK(text[0] == '\0');
  CHECK(Getwatch(1, nullptr) == 0);
}

TEST_CASE("watches: the selection moves with its watch, and the list stops at 4096") {
  Freshwatches fresh;
  for (const char* text : {"one", "two", "three"}) Insertwatch(gWatchcount + 1, text);
  gWatchselected = 2;
  Insertwatch(gWatchselected, "new");  // typed on watch 2: inserted before it
  CHECK(Watch(2) == "new");
  CHECK(gWatchselected == 3);
  CHECK(Watch(gWatchselected) == "two");
  Deletewatch(4);
  Deletewatch(3);
  CHECK(gWatchselected == 3);  // the empty row after the last
  for (int n = gWatchcount; n < WATCH_MAX; ++n) Insertname(static_cast<uint32_t>(n + 1), NAMETYPE_WATCH, "x");
  gWatchesdirty = 1;
  CHECK(Insertwatch(1, "one too many") == -1);
  CHECK(gWatchcount == WATCH_MAX);
}

TEST_CASE("watches: names removed behind the list's back are closed up") {
  Freshwatches fresh;
  Insertname(1, NAMETYPE_WATCH, "first");
  Insertname(3, NAMETYPE_WATCH, "third");
  Insertname(7, NAMETYPE_WATCH, "seventh");
  gWatchesdirty = 1;
  CHECK(Watch(2) == "third");
  CHECK(gWatchcount == 3);
  CHECK(gWatchesdirty == 0);
  char text[TEXTLEN];
  CHECK(Findname(7, NAMETYPE_WATCH, text) == 0);
  CHECK(Watch(3) == "seventh");
}
