// The arithmetic of a table window: how tall its rows and bar are, where its columns lie, what the mouse is over,
// and the default meaning of the scrolling, moving and clicking messages. Nothing here calls Windows, so the window
// code only measures its client area and routes.
#pragma once

#include <cstdint>

#include "karveth/table.h"

int Tablefontof(const Tablewindow& table);
int Rowheight(const Tablewindow& table);  // at least 1
int Charwidth(const Tablewindow& table);  // at least 1
// Pixels of the column bar, 0 when it is hidden.
int Barheight(const Tablewindow& table);
// Whole rows below the bar, at least 1.
int Visiblerows(const Tablewindow& table, int clientheight);
// 1, or -1 in a table whose row 0 is at the bottom.
int Direction(const Tablewindow& table);

int Columncount(const Columnbar& bar);
// Pixels from the columns' origin to a column's left edge; the total width for column Columncount.
int Columnleft(const Columnbar& bar, int column);
int Totalwidth(const Columnbar& bar);
// The largest horizontal shift: the columns that do not fit the client, 0 when they all fit.
int Shiftlimit(const Columnbar& bar, int clientwidth);
// The horizontal thumb of a shift, and the shift of a thumb, on the 0..TABLE_THUMBRANGE scale; 0 without a limit.
int Horizontalthumb(int shift, int limit);
int Shiftofthumb(int thumb, int limit);

// What the mouse is over at x pixels from the columns' origin.
struct Columnhit {
  int column = -1;     // the column containing x (the last one right of all columns), -1 without columns
  int border = -1;     // a column whose draggable right edge is within a pixel of x, -1 none
  int character = 0;   // character position in the column's cell
};
Columnhit Hittest(const Columnbar& bar, int x, int charwidth);

// Drags the border of column `bar.active` to x: the width follows the mouse but stays at least
// TABLE_NARROWCOLUMN pixels, and the remembered x is moved by what was cut. True when the width changed.
bool Dragborder(Columnbar& bar, int x);

// The shift after the keys Left and Right. `characters` is the repeat count.
int Shiftleft(const Tablewindow& table, int characters, bool bycolumn);
int Shiftright(const Tablewindow& table, int characters, bool bycolumn, int clientwidth);
// In a TABLEMODE_COLUMNSELECT table: the selected column after Left or Right and the shift that shows it.
struct Columnselection {
  int column;
  int shift;
};
Columnselection Selectcolumnleft(const Tablewindow& table);
Columnselection Selectcolumnright(const Tablewindow& table, int clientwidth);

// The thumb of the first shown row on the 0..TABLE_THUMBRANGE scale.
int Verticalthumb(int first, int count, int visible);
// TWM_SCROLL and TWM_ALTSCROLL (by `rows`) and TWM_THUMB (to `thumb`): the thumb, or -1 when nothing moved.
LRESULT Scrolltable(Tablewindow& table, int visible, int rows);
LRESULT Thumbtable(Tablewindow& table, int visible, int thumb);
// TWM_MOVE: moves the selection by `rows` (or to TWM_MOVEFIRST/TWM_MOVELAST) and the view with it, after first
// paging the view by `pagestep`. The thumb, or -1 when the selection did not move.
LRESULT Movetable(Tablewindow& table, int visible, int rows, int pagestep);
// TWM_CLICK and TWM_SHIFTCLICK: selects the row (and column) clicked. 1 when the selection changed, else 0.
LRESULT Clicktable(Tablewindow& table, WPARAM wparam, LPARAM lparam);
// Selectandscroll for a window of `visible` rows.
void Selectrow(Tablewindow& table, int row, int mode, int visible);
