// How an inspector lays out its grid: the ranges it accepts and the columns it shows.
#pragma once

#include <cstdint>

#include "karveth/table.h"

struct Inspectorgrid {
  int rows;     // values of %A, 1 .. INSPECTOR_MAXROWS
  int columns;  // values of %B, 1 .. INSPECTOR_MAXCOLUMNS
};

// The ranges as an inspector stores them.
Inspectorgrid Limitinspectorgrid(int rows, int columns);
// True for the layout of one bare value: one column, no header bar.
inline bool Singlecell(const Inspectorgrid& grid) { return grid.rows == 1 && grid.columns == 1; }
// Sets the bar's columns, titles, widths in characters and modes, and whether the bar is shown.
void Layoutinspector(Tablewindow& table, const Inspectorgrid& grid);
// The title of value column c (1-based): "%B = " and c - 1 in two hexadecimal digits.
const char* Inspectorcolumntitle(int column);
// The horizontal shift that shows the selected value column's right edge without losing its left edge.
int Inspectorshift(const Columnbar& bar, int column, int clientwidth);
