/*
 * Does the arithmetic of a table: sizes in pixels, hits on columns, column shifts, thumb
 * positions, and the default meaning of scroll, move and click. Nothing here draws or sends
 * messages; the functions take the client size or the number of visible rows as an argument and at
 * most change the table's fields. Changes of the first row go through Limitfirst. The LRESULT
 * functions tell their caller whether to repaint: scrolling and moving answer -1 for no change and
 * a thumb position otherwise, while a click answers 0 or 1.
 */
#include "framework/table/layout.h"

#include <algorithm>

#include "base/flags.h"
#include "framework/schemes/schemes.h"

namespace {

// Keeps the first shown row where a full page of `visible` rows stays filled, and at 0 or below.
int Limitfirst(int64_t first, int count, int visible) {
  // The maximum comes last, so a table shorter than its window starts at row 0. With 4 visible
  // rows, first 8 of 10 rows becomes 6, and 3 rows give -1 and then 0.
  return static_cast<int>(std::max<int64_t>(std::min<int64_t>(first, int64_t{count} - visible), 0));
}

// The row and the start of its item have to change together, since both describe the same
// selection.
void Select(Tablewindow& table, int row, const Itemheader& item) {
  table.rows.selectedrow = row;
  table.rows.selectedstart = item.start;
}

const Itemheader* Itemofrow(Tablewindow& table, int row) {
  return static_cast<const Itemheader*>(Getsortedbyselection(&table.rows, row));
}

}  // namespace

int Tablefontof(const Tablewindow& table) { return Validfont(table.font); }
// At least 1, because callers divide by it; the same holds for Charwidth.
int Rowheight(const Tablewindow& table) { return std::max(gLineheight[Tablefontof(table)], 1); }
int Charwidth(const Tablewindow& table) { return std::max(gCharwidth[Tablefontof(table)], 1); }

int Barheight(const Tablewindow& table) {
  return table.barshown == 1 ? std::max(gLineheight[Validfont(table.bar.font)], 1) + 4 : 0;
}

int Visiblerows(const Tablewindow& table, int clientheight) {
  // A row cut off at the bottom does not count: (200 - 20) / 16 gives 11. It is at least 1, even
  // in a window lower than its bar.
  return std::max((clientheight - Barheight(table)) / Rowheight(table), 1);
}

int Direction(const Tablewindow& table) { return Hasflag(table.mode, TABLEMODE_REVERSE) ? -1 : 1; }

// Keeps loops within the arrays of the bar, whatever its count says.
int Columncount(const Columnbar& bar) { return std::clamp(bar.columns, 0, int{TABLE_MAXCOLUMNS}); }

int Columnleft(const Columnbar& bar, int column) {
  int left = 0;
  // A column past the end gives the width of all columns, which is how Totalwidth uses it, and a
  // negative one gives 0.
  for (int i = 0; i < std::min(column, Columncount(bar)); ++i) left += bar.width[i];
  return left;
}

int Totalwidth(const Columnbar& bar) { return Columnleft(bar, Columncount(bar)); }

int Shiftlimit(const Columnbar& bar, int clientwidth) { return std::max(Totalwidth(bar) - clientwidth, 0); }

int Horizontalthumb(int shift, int limit) {
  if (limit <= 0) return 0;
  // Multiplied before dividing, in 64 bits, so that neither precision nor a large shift is lost.
  return static_cast<int>(std::clamp<int64_t>(int64_t{shift} * TABLE_THUMBRANGE / limit, 0, TABLE_THUMBRANGE));
}

int Shiftofthumb(int thumb, int limit) {
  if (limit <= 0) return 0;
  return static_cast<int>(std::clamp<int64_t>(int64_t{thumb} * limit / TABLE_THUMBRANGE, 0, limit));
}

Columnhit Hittest(const Columnbar& bar, int x, int charwidth) {
  Columnhit hit;
  const int count = Columncount(bar);
  if (count == 0) return hit;
  int left = 0;
  int columnleft = 0;
  for (int i = 0; i < count; ++i) {
    const int right = left + bar.width[i];
    // One pixel on either side of the column's last one counts: for a column from 0 to 50 that is
    // x = 48 to 50. When narrow columns put two borders in reach, the one further right wins.
    if (std::abs(x - (right - 1)) <= 1 && !Hasflag(bar.mode[i], COLUMNMODE_FIXED)) hit.border = i;
    if (x >= left && x < right) {
      hit.column = i;
      columnleft = left;
    }
    left = right;
  }
  if (hit.column < 0) {
    // Left of the columns counts as the first one, right of them as the last, so a hit has a
    // column whenever there are any.
    hit.column = x < 0 ? 0 : count - 1;
    columnleft = Columnleft(bar, hit.column);
  }
  // The text starts one pixel in, plus half a character of margin. With 8-pixel characters, x = 21
  // in the first column gives (21 - 1 - 4) / 8 = character 2.
  int position = x - columnleft - 1;
  if (!Hasflag(bar.mode[hit.column], COLUMNMODE_NOMARGIN)) position -= charwidth / 2;
  hit.character = std::max(position, 0) / std::max(charwidth, 1);
  return hit;
}

bool Dragborder(Columnbar& bar, int x) {
  if (bar.active < 0 || bar.active >= Columncount(bar)) return false;
  int32_t& width = bar.width[bar.active];
  int wanted = x + width - bar.lastx;
  int cut = 0;
  if (wanted < TABLE_NARROWCOLUMN) {
    cut = TABLE_NARROWCOLUMN - wanted;
    wanted = TABLE_NARROWCOLUMN;
  }
  // When the width is held at its minimum, the remembered x stays where the border is and not
  // where the mouse went. If the mouse is 5 pixels too far left, it must come back those 5 before
  // the column grows again.
  bar.lastx = x + cut;
  if (wanted == width) return false;
  width = wanted;
  return true;
}

int Shiftleft(const Tablewindow& table, int characters, bool bycolumn) {
  if (!bycolumn) return std::max(table.shift - characters * Charwidth(table), 0);
  int left = 0;
  for (int i = 0; i < Columncount(table.bar); ++i) {
    // Goes to the left edge of the column that is cut off, or of the one before when the shift is
    // already at an edge. With columns of 50, a shift of 120 gives 100, and 100 gives 50.
    if (left + table.bar.width[i] >= table.shift) return std::min(left, table.shift);
    left += table.bar.width[i];
  }
  return std::max(std::min(left, table.shift), 0);
}

int Shiftright(const Tablewindow& table, int characters, bool bycolumn, int clientwidth) {
  int shift = table.shift + characters * Charwidth(table);
  if (bycolumn) {
    shift = table.shift;
    int left = 0;
    for (int i = 0; i < Columncount(table.bar); ++i) {
      // The first column edge beyond the shift: with columns of 50, a shift of 50 gives 100. The
      // last column ends the search, and the limit below keeps the table from leaving the window.
      if (left > table.shift || i == Columncount(table.bar) - 1) {
        shift = std::max(left, table.shift);
        break;
      }
      left += table.bar.width[i];
    }
  }
  return std::max(std::min(shift, Totalwidth(table.bar) - clientwidth), 0);
}

Columnselection Selectcolumnleft(const Tablewindow& table) {
  for (int i = std::min<int>(table.selectedcolumn, Columncount(table.bar)) - 1; i >= 0; --i) {
    if (table.bar.width[i] <= TABLE_NARROWCOLUMN) continue;
    // Shifts only if the column starts left of the view, and then just as far as its left edge.
    return {i, std::max(std::min(table.shift, Columnleft(table.bar, i)), 0)};
  }
  // No column to go to: the unchanged pair tells Horizontalkey that there is nothing to repaint.
  return {table.selectedcolumn, table.shift};
}

Columnselection Selectcolumnright(const Tablewindow& table, int clientwidth) {
  for (int i = std::max<int>(table.selectedcolumn, -1) + 1; i < Columncount(table.bar); ++i) {
    if (table.bar.width[i] <= TABLE_NARROWCOLUMN) continue;
    const int left = Columnleft(table.bar, i);
    // Brings the right edge into view, but never hides the left one. A column of 80 at 200 gives a
    // shift of 30 in a client of 250, and 200 in a client of 60.
    return {i, std::max(std::min(left, left + table.bar.width[i] - clientwidth), 0)};
  }
  return {table.selectedcolumn, table.shift};
}

int Verticalthumb(int first, int count, int visible) {
  // Also keeps the division below from meeting 0.
  if (first <= 0 || count <= visible) return 0;
  return static_cast<int>(std::min<int64_t>(int64_t{first} * TABLE_THUMBRANGE / (count - visible), TABLE_THUMBRANGE));
}

namespace {

LRESULT Scrollto(Tablewindow& table, int visible, int64_t first, bool reportunchanged) {
  const int limited = Limitfirst(first, table.rows.count, visible);
  // Callers choose whether an unmoved table is worth a -1; without that they get the thumb
  // position in any case.
  if (reportunchanged && limited == table.firstrow) return -1;
  table.firstrow = limited;
  return Verticalthumb(limited, table.rows.count, visible);
}

}  // namespace

LRESULT Scrolltable(Tablewindow& table, int visible, int rows) {
  // With 0 rows the call asks for the thumb position, so it must not be answered with -1.
  return Scrollto(table, visible, int64_t{table.firstrow} + rows, rows != 0);
}

LRESULT Thumbtable(Tablewindow& table, int visible, int thumb) {
  const int count = table.rows.count;
  const int64_t first = visible < count ? int64_t{count - visible} * thumb / TABLE_THUMBRANGE : 0;
  return Scrollto(table, visible, first, true);
}

LRESULT Movetable(Tablewindow& table, int visible, int rows, int pagestep) {
  const int count = table.rows.count;
  if (count <= 0) return -1;
  const bool reverse = Hasflag(table.mode, TABLEMODE_REVERSE);
  int64_t target;
  if (rows == TWM_MOVEFIRST) {
    // In a reversed table the last row is the one at the top of the screen.
    target = reverse ? count - 1 : 0;
  } else if (rows == TWM_MOVELAST) {
    target = reverse ? 0 : count - 1;
  } else {
    target = int64_t{table.rows.selectedrow} + rows;
  }
  const int row = static_cast<int>(std::clamp<int64_t>(target, 0, count - 1));
  // Covers a move past either end, which the clamp has turned into no move at all.
  if (row == table.rows.selectedrow) return -1;
  const Itemheader* item = Itemofrow(table, row);
  if (!item) return -1;
  Select(table, row, *item);
  int64_t first = int64_t{table.firstrow} + pagestep;
  // After the page step the first row is pulled to where the selected one is in view: with 10
  // visible rows, row 30 allows 21 to 30.
  first = std::clamp<int64_t>(first, int64_t{row} - visible + 1, row);
  // The selection has changed even if the first row has not, so the answer must not be -1.
  return Scrollto(table, visible, first, false);
}

LRESULT Clicktable(Tablewindow& table, WPARAM wparam, LPARAM lparam) {
  if (Hasflag(table.mode, TABLEMODE_NODATA) || table.rows.count <= 0) return 0;
  // The row is relative to the first shown one, and may be -1 or past the window during a drag;
  // the clamp picks the nearest row.
  const int64_t wanted = int64_t{table.firstrow} + static_cast<int>(lparam);
  const int row = static_cast<int>(std::clamp<int64_t>(wanted, 0, table.rows.count - 1));
  const bool columnselect = Hasflag(table.mode, TABLEMODE_COLUMNSELECT);
  const int column = columnselect ? static_cast<int>((wparam >> 16) & 0xFFFF) : 0;
  if (row == table.rows.selectedrow && (!columnselect || column == table.selectedcolumn)) return 0;
  const Itemheader* item = Itemofrow(table, row);
  if (!item) return 0;
  Select(table, row, *item);
  table.selectedcolumn = static_cast<int16_t>(column);
  return 1;
}

void Selectrow(Tablewindow& table, int row, int mode, int visible) {
  if (Hasflag(table.mode, TABLEMODE_NODATA) || row < 0 || row >= table.rows.count) return;
  const Itemheader* item = Itemofrow(table, row);
  if (!item) return;
  table.rows.selectedstart = item->start;
  int64_t first = table.firstrow;
  if (mode == SCROLLTO_TOP || visible <= 1) {
    first = row;
  } else if (mode == SCROLLTO_MIDDLE) {
    // Row 30 with 11 visible rows gives a first row of 25. Near the ends Limitfirst moves it, and
    // the row is then off the middle.
    first = row - visible / 2;
  } else if (row < table.firstrow) {
    first = row;
  } else if (row >= int64_t{table.firstrow} + visible) {
    // Just far enough to make the row the last visible one: row 30 with 10 visible gives 21. A row
    // that is already in view falls through all cases and leaves the first row as it is.
    first = row - visible + 1;
  }
  table.firstrow = Limitfirst(first, table.rows.count, visible);
  table.rows.selectedrow = row;
}
