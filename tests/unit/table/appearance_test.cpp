#include "framework/table/appearance.h"

#include "framework/table/options.h"
#include "tests/unit/table/tablefixture.h"

TEST_CASE("table: stored column widths are taken up to the first bad one") {
  struct Case {
    const char* text;
    int taken;
  };
  const Case cases[] = {{"80,0,120", 1}, {"80,120", 2}, {" 80, 120,", 2}, {"80;120", 1},
                        {"2,80", 0},     {"", 0},       {"32769,8", 0},  {"80,120,60,70", 3}};
  for (const Case& c : cases) {
    Testtable table(0);
    table.columns({10, 20, 30});
    CHECK(Applycolumns(table.bar, c.text) == c.taken);
  }
  Testtable table(0);
  table.columns({10, 20, 30});
  Applycolumns(table.bar, "80,120");
  CHECK(table.bar.width[1] == 120);
  CHECK(table.bar.width[2] == 30);
  CHECK(Formatcolumns(table.bar).view() == "80,120,30");
}

TEST_CASE("table: stored appearance with defaults for what is missing or wrong") {
  Testtable table(0);
  table.columns({16, 24});
  gDefaulthighlighting = 2;
  CHECK(Applyappearance(table, "1,2,0,1"));
  CHECK(table.font == 1);
  CHECK(table.bar.font == 1);
  CHECK(table.bar.width[1] == 3 * gCharwidth[1]);  // widths follow the new font
  CHECK(table.colours == 2);
  CHECK(table.barshown == 0);
  CHECK(table.hscroll == 1);
  CHECK(table.highlighting == 2);
  CHECK(Formatappearance(table).view() == "1,2,0,1,2");
  gDefaultcolours = 3;
  table.barshown = -1;
  CHECK(Applyappearance(table, "12,9,1,0,4"));
  CHECK(table.font == gDefaultfont);
  CHECK(table.colours == 3);
  CHECK(table.barshown == -1);  // a bar that never shows stays so
  CHECK(table.highlighting == 4);
  CHECK(!Applyappearance(table, "1,2,1"));
  gDefaultcolours = 0;
  gDefaulthighlighting = 0;
}

TEST_CASE("table: placement keys and values") {
  CHECK(Placementkey("Log data - log.txt").view() == "Log data");
  CHECK(Placementkey("Memory map").view() == "Memory map");
  CHECK(Placementkey("Threads --- x").view() == "Threads");
  const auto placement = Readplacement("5000,10,300,200,3");
  REQUIRE(placement);
  CHECK(placement->x == 5000);
  CHECK(placement->show == 3);
  CHECK(Formatplacement(*placement).view() == "5000,10,300,200,3");
  CHECK(!Readplacement("1,2,3,4"));
}

TEST_CASE("table: default and wide columns") {
  Testtable table(0);
  table.columns({80, 40, 16});
  table.bar.width[0] = 3;
  Defaultbar(&table.bar);
  CHECK(table.bar.width[0] == 80);
  Widenbar(table.bar);
  CHECK(table.bar.width[0] == 80);
  CHECK(table.bar.width[1] == 80);
  table.bar.font = 40;
  Defaultbar(&table.bar);
  CHECK(table.bar.font == FONT_MAIN);
  Defaultbar(nullptr);
}
