#include "framework/table/layout.h"

#include "tests/unit/table/tablefixture.h"

TEST_CASE("table: rows and the bar take their height from the font") {
  Testtable table(0);
  CHECK(Barheight(table) == kTestlineheight + 4);
  CHECK(Visiblerows(table, 18 + 20 * kTestlineheight + 5) == 20);
  CHECK(Visiblerows(table, 3) == 1);
  table.barshown = -1;
  CHECK(Barheight(table) == 0);
  table.font = 99;  // a plug-in's bad index falls back on a real font
  CHECK(Rowheight(table) == gLineheight[FONT_MAIN]);
}

TEST_CASE("table: scrolling keeps a full page and reports when nothing moved") {
  Testtable table(100);
  CHECK(Scrolltable(table, 20, 5) == 5 * 0x4000 / 80);
  CHECK(table.firstrow == 5);
  CHECK(Scrolltable(table, 20, 0) == 5 * 0x4000 / 80);  // a query never fails
  CHECK(Scrolltable(table, 20, 1000) == 0x4000);
  CHECK(table.firstrow == 80);
  CHECK(Scrolltable(table, 20, 1) == -1);
  CHECK(Scrolltable(table, 20, -1000) == 0);
  CHECK(table.firstrow == 0);
  CHECK(Thumbtable(table, 20, 0x2000) == 0x2000);
  CHECK(table.firstrow == 40);
  CHECK(Thumbtable(table, 20, 0x2000) == -1);
  CHECK(Thumbtable(table, 200, 0x2000) == 0);  // all rows fit
  CHECK(table.firstrow == 0);
}

TEST_CASE("table: thumbs of long tables and of columns that fit") {
  // Products of rows and thumb positions leave 32 bits far below the largest tables.
  CHECK(Verticalthumb(4'000'000 - 20, 4'000'000, 20) == 0x4000);
  CHECK(Verticalthumb(1'999'989, 4'000'000, 20) == 0x2000 - 1);
  CHECK(Horizontalthumb(50, 0) == 0);
  CHECK(Horizontalthumb(50, -30) == 0);
  CHECK(Horizontalthumb(50, 100) == 0x2000);
  CHECK(Shiftofthumb(0x4000, 0) == 0);
  CHECK(Shiftofthumb(0x2000, 100) == 50);
  Testtable table(0);
  table.columns({100, 200});
  CHECK(Shiftlimit(table.bar, 500) == 0);
  CHECK(Shiftlimit(table.bar, 250) == 50);
}

TEST_CASE("table: moving the selection pages the view with it") {
  Testtable table(100);
  // PgDn with 20 visible rows moves the selection and the view by 19 rows.
  table.select(0);
  CHECK(Movetable(table, 20, 19, 19) >= 0);
  CHECK(table.rows.selectedrow == 19);
  CHECK(table.rows.selectedstart == 0x1000 + 19 * 0x10);
  CHECK(table.firstrow == 19);
  for (int i = 0; i < 10; ++i) Movetable(table, 20, 19, 19);
  CHECK(table.rows.selectedrow == 99);
  CHECK(table.firstrow == 80);
  CHECK(Movetable(table, 20, 19, 19) == -1);
  // Down from no selection selects the first row; Up from the top moves nothing.
  table.rows.selectedrow = -1;
  CHECK(Movetable(table, 20, 1, 0) == 0);
  CHECK(table.rows.selectedrow == 0);
  CHECK(table.firstrow == 0);
  CHECK(Movetable(table, 20, -1, 0) == -1);
  CHECK(Movetable(table, 20, TWM_MOVELAST, 0) == 0x4000);
  CHECK(table.rows.selectedrow == 99);
}

TEST_CASE("table: Home in a reversed table selects the last row, which is drawn at the top") {
  Testtable table(30);
  table.mode = TABLEMODE_REVERSE;
  table.select(5);
  Movetable(table, 10, TWM_MOVEFIRST, 0);
  CHECK(table.rows.selectedrow == 29);
  CHECK(table.firstrow == 20);
  Movetable(table, 10, TWM_MOVELAST, 0);
  CHECK(table.rows.selectedrow == 0);
  CHECK(table.firstrow == 0);
}

TEST_CASE("table: clicks select the row under the mouse") {
  Testtable table(50);
  table.firstrow = 10;
  CHECK(Clicktable(table, 0, 3) == 1);
  CHECK(table.rows.selectedrow == 13);
  CHECK(Clicktable(table, 0, 3) == 0);
  CHECK(Clicktable(table, 0, 500) == 1);  // below the last row: the last row
  CHECK(table.rows.selectedrow == 49);
  table.mode = TABLEMODE_COLUMNSELECT;
  CHECK(Clicktable(table, 2 << 16 | 5, 39) == 1);
  CHECK(table.selectedcolumn == 2);
  CHECK(table.rows.selectedrow == 49);
  table.mode = TABLEMODE_NODATA;
  CHECK(Clicktable(table, 0, 1) == 0);
}

TEST_CASE("table: selecting a row scrolls it into view") {
  Testtable table(100);
  struct Case {
    int first;
    int row;
    int mode;
    int expectedfirst;
  };
  const Case cases[] = {
      {0, 50, SCROLLTO_TOP, 50},    {0, 50, SCROLLTO_MIDDLE, 40}, {0, 95, SCROLLTO_TOP, 80},
      {30, 35, SCROLLTO_NEAREST, 30}, {30, 10, SCROLLTO_NEAREST, 10}, {30, 60, SCROLLTO_NEAREST, 41},
      {0, 3, SCROLLTO_MIDDLE, 0},
  };
  for (const Case& c : cases) {
    table.firstrow = c.first;
    Selectrow(table, c.row, c.mode, 20);
    CHECK(table.firstrow == c.expectedfirst);
    CHECK(table.rows.selectedrow == c.row);
  }
  Selectrow(table, 100, SCROLLTO_TOP, 20);  // no such row: nothing changes
  CHECK(table.rows.selectedrow == 3);
}

TEST_CASE("table: a sorted table keeps the selection on its item") {
  Testtable table(9, Byweight);
  Selectrow(table, 4, SCROLLTO_TOP, 5);  // row 4 of the address order: weight 1
  CHECK(Sortsorteddata(&table.rows, 1) == 1);
  const auto* row = static_cast<const Row*>(Getsortedbyselection(&table.rows, table.rows.selectedrow));
  REQUIRE(row);
  CHECK(row->header.start == 0x1040);
}

TEST_CASE("table: the mouse over columns and borders") {
  Testtable table(0);
  table.columns({40, 80, 100});
  table.bar.mode[1] = COLUMNMODE_FIXED;
  struct Case {
    int x;
    int column;
    int border;
    int character;
  };
  const Case cases[] = {
      {0, 0, -1, 0},   {20, 0, -1, 1},  {38, 0, 0, 4},     {39, 0, 0, 4},  {40, 1, 0, 0},
      {118, 1, -1, 9}, {120, 2, -1, 0}, {219, 2, 2, 11},   {400, 2, -1, 34},
  };
  for (const Case& c : cases) {
    const Columnhit hit = Hittest(table.bar, c.x, kTestcharwidth);
    CHECK(hit.column == c.column);
    CHECK(hit.border == c.border);
    CHECK(hit.character == c.character);
  }
  table.bar.mode[2] = COLUMNMODE_NOMARGIN;
  CHECK(Hittest(table.bar, 129, kTestcharwidth).character == 1);
}

TEST_CASE("table: a dragged border stops at a stripe of three pixels") {
  Testtable table(0);
  table.columns({40, 80});
  table.bar.active = 0;
  table.bar.lastx = 39;
  CHECK(Dragborder(table.bar, 49));
  CHECK(table.bar.width[0] == 50);
  CHECK(Dragborder(table.bar, -200));
  CHECK(table.bar.width[0] == 3);
  CHECK(!Dragborder(table.bar, -300));
  // The mouse has to come back to the stripe before it widens again.
  CHECK(!Dragborder(table.bar, -250));
  CHECK(Dragborder(table.bar, 10));
  CHECK(table.bar.width[0] == 11);  // the border stayed at x = 2 meanwhile
}

TEST_CASE("table: Left and Right scroll by characters or columns") {
  Testtable table(0);
  table.columns({40, 80, 100, 60});  // columns start at 0, 40, 120, 220; 280 wide
  table.shift = 50;
  CHECK(Shiftleft(table, 2, false) == 34);
  CHECK(Shiftleft(table, 10, false) == 0);
  CHECK(Shiftleft(table, 1, true) == 40);
  table.shift = 40;
  CHECK(Shiftleft(table, 1, true) == 0);
  CHECK(Shiftright(table, 1, true, 100) == 120);
  CHECK(Shiftright(table, 1, true, 200) == 80);  // never beyond what fills the client
  CHECK(Shiftright(table, 3, false, 100) == 64);
  table.shift = 220;
  CHECK(Shiftright(table, 1, true, 10) == 220);  // not beyond the start of the last column
}

TEST_CASE("table: Left and Right move a selected column over the stripes") {
  Testtable table(0);
  table.columns({40, 3, 80, 100});  // starts 0, 40, 43, 123
  table.mode = TABLEMODE_COLUMNSELECT;
  table.selectedcolumn = 0;
  Columnselection selection = Selectcolumnright(table, 100);
  CHECK(selection.column == 2);
  CHECK(selection.shift == 23);
  table.selectedcolumn = 2;
  table.shift = 23;
  selection = Selectcolumnleft(table);
  CHECK(selection.column == 0);
  CHECK(selection.shift == 0);
  table.selectedcolumn = 3;
  selection = Selectcolumnright(table, 100);
  CHECK(selection.column == 3);
  CHECK(selection.shift == 23);
}
