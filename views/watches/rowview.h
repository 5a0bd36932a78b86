// Scrolling and moving in a window that numbers its own rows (a TABLEMODE_NODATA table): `first` is the first shown
// row, 0-based, of `rows` rows of which `visible` fit.
#pragma once

#include <algorithm>
#include <cstdint>

#include "framework/table/layout.h"
#include "karveth/table.h"

// The first shown row within 0 .. rows - visible.
inline int Limitfirstrow(int64_t first, int rows, int visible) {
  return static_cast<int>(std::clamp<int64_t>(first, 0, std::max(rows - visible, 0)));
}

// TWM_SCROLL by `delta` rows (0 queries): the thumb, or -1 when a scroll moved nothing.
inline int64_t Scrollrows(int32_t& first, int rows, int visible, int delta) {
  const int limited = Limitfirstrow(int64_t{first} + delta, rows, visible);
  if (delta != 0 && limited == first) return -1;
  first = limited;
  return Verticalthumb(first, rows, visible);
}

// TWM_THUMB: the thumb, or -1 when the first row stayed.
inline int64_t Thumbrows(int32_t& first, int rows, int visible, int thumb) {
  const int wanted = rows > visible ? static_cast<int>(int64_t{rows - visible} * thumb / TABLE_THUMBRANGE) : 0;
  const int limited = Limitfirstrow(wanted, rows, visible);
  if (limited == first) return -1;
  first = limited;
  return Verticalthumb(first, rows, visible);
}

// The row a TWM_MOVE of `delta` (or TWM_MOVEFIRST, TWM_MOVELAST) leads to from `selected`, within lowest .. highest.
inline int Movedrow(int selected, int64_t delta, int lowest, int highest) {
  if (delta == TWM_MOVEFIRST) return lowest;
  if (delta == TWM_MOVELAST) return highest;
  return static_cast<int>(std::clamp<int64_t>(int64_t{selected} + delta, lowest, std::max(lowest, highest)));
}

// Scrolls by the least amount that shows the 0-based row.
inline void Showrow(int32_t& first, int row, int visible) {
  if (row < first) first = row;
  else if (visible > 0 && row >= first + visible) first = row - visible + 1;
  first = std::max(first, 0);
}
