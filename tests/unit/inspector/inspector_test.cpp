// The inspector's grid and the ranges of its settings dialog.
#include <string>

#include "framework/dialogs/inspectorlimits.h"
#include "karveth/table.h"
#include "tests/unit/check.h"
#include "views/inspector/layout.h"

TEST_CASE("inspector: ranges are limited and the grid is laid out by them") {
  const struct {
    int rows, columns;
    Inspectorgrid grid;
  } limits[] = {{0, 1, {1, 1}}, {100000, 20, {65535, 16}}, {4, 0, {4, 1}}, {-5, 3, {1, 3}}};
  for (const auto& row : limits) {
    const Inspectorgrid grid = Limitinspectorgrid(row.rows, row.columns);
    CHECK(grid.rows == row.grid.rows);
    CHECK(grid.columns == row.grid.columns);
  }
  Tablewindow table{};
  Layoutinspector(table, {1, 1});
  CHECK(table.bar.columns == 1);
  CHECK(table.barshown == 0);
  CHECK(table.bar.defaultwidth[0] == 40);
  Layoutinspector(table, {4, 16});
  CHECK(table.bar.columns == 17);
  CHECK(table.barshown == 1);
  CHECK(std::string(table.bar.title[0]) == "%A");
  CHECK(table.bar.defaultwidth[0] == 5);
  CHECK(table.bar.defaultwidth[16] == 9);
  CHECK(std::string(table.bar.title[16]) == "%B = 0F");
  Layoutinspector(table, {4, 2});
  CHECK(table.bar.columns == 3);
  CHECK(table.bar.defaultwidth[1] == 17);
  CHECK(std::string(table.bar.title[1]) == "%B = 00");
  for (int c = 0; c < 3; ++c) CHECK((table.bar.mode[c] & COLUMNMODE_FLAT) != 0);
}

TEST_CASE("inspector: the selected column is scrolled into view without losing its left edge") {
  Columnbar bar{};
  bar.columns = 3;
  bar.width[0] = 50;
  bar.width[1] = 100;
  bar.width[2] = 400;
  CHECK(Inspectorshift(bar, 1, 300) == 0);
  CHECK(Inspectorshift(bar, 1, 120) == 30);    // its right edge meets the border
  CHECK(Inspectorshift(bar, 2, 300) == 150);   // wider than the window: its left edge stays in view
}

TEST_CASE("inspector settings: both fields are read in the old mode, limited and written in the new one") {
  const Inspectorlimits old{3, 2};
  const struct {
    const char* rows;
    const char* columns;
    bool hex;
    Inspectorlimits read;
  } rows[] = {
      {"8", "40", false, {8, 16}},     // columns typed as 40 become 16
      {"0010", "0004", true, {16, 4}},
      {"0", "0", false, {1, 1}},
      {"rows?", "", false, {3, 2}},  // what does not parse keeps its value
  };
  for (const auto& row : rows) {
    const Inspectorlimits read = Readinspectorlimits(row.rows, row.columns, row.hex, old);
    CHECK(read.rows == row.read.rows);
    CHECK(read.columns == row.read.columns);
  }
  CHECK(Inspectorlimittext(16, true) == "0010");
  CHECK(Inspectorlimittext(16, false) == "16");
}
