// The grid of an inspector.
#include "views/inspector/layout.h"

#include <algorithm>
#include <array>

#include "base/text.h"
#include "framework/table/layout.h"
#include "karveth/watches.h"

namespace {

constexpr int kSinglewidth = 40;
constexpr int kIndexwidth = 5;

// Made once: the bar keeps pointers to them.
const std::array<Text, INSPECTOR_MAXCOLUMNS + 1>& Titles() {
  static const auto titles = [] {
    std::array<Text, INSPECTOR_MAXCOLUMNS + 1> made;
    for (int i = 0; i <= INSPECTOR_MAXCOLUMNS; ++i) made[static_cast<size_t>(i)] = Formatted("%%B = %02X", i);
    return made;
  }();
  return titles;
}

}  // namespace

Inspectorgrid Limitinspectorgrid(int rows, int columns) {
  return {std::clamp(rows, 1, int{INSPECTOR_MAXROWS}), std::clamp(columns, 1, int{INSPECTOR_MAXCOLUMNS})};
}

const char* Inspectorcolumntitle(int column) {
  return Titles()[static_cast<size_t>(std::clamp(column - 1, 0, int{INSPECTOR_MAXCOLUMNS}))].c_str();
}

void Layoutinspector(Tablewindow& table, const Inspectorgrid& grid) {
  Columnbar& bar = table.bar;
  static char kIndextitle[] = "%A";
  static char kNotitle[] = "";
  if (Singlecell(grid)) {
    bar.columns = 1;
    bar.title[0] = kNotitle;
    bar.defaultwidth[0] = kSinglewidth;
    bar.mode[0] = COLUMNMODE_FLAT;
    table.barshown = 0;
    return;
  }
  bar.columns = grid.columns + 1;
  bar.title[0] = kIndextitle;
  bar.defaultwidth[0] = kIndexwidth;
  bar.mode[0] = COLUMNMODE_FLAT;
  const int width = std::max(24 / grid.columns + 5, 9);
  for (int c = 1; c <= grid.columns; ++c) {
    bar.title[c] = const_cast<char*>(Inspectorcolumntitle(c));
    bar.defaultwidth[c] = width;
    bar.mode[c] = COLUMNMODE_FLAT;
  }
  table.barshown = 1;
}

int Inspectorshift(const Columnbar& bar, int column, int clientwidth) {
  const int left = Columnleft(bar, column);
  const int right = left + bar.width[column];
  if (right <= clientwidth) return 0;
  return std::max(std::min(right - clientwidth, left), 0);
}
