// How a dump answers the table window's scrolling, thumb, click and follow messages. A dump has no stored rows: each
// answer moves firstaddr or the selection. Nothing here calls Windows; the window procedure routes to it and repaints.
#pragma once

#include <cstdint>

#include "karveth/dump.h"

// The block's end, one past its last byte.
uint64_t Dumpend(const Dumpdescriptor& dump);
// The line `count` lines after or before `address`, by the dump's kind: lines of the grid, commands or structure
// items; never outside the block.
uint32_t Dumplinesforward(const Dumpdescriptor& dump, uint32_t address, int count);
uint32_t Dumplinesback(const Dumpdescriptor& dump, uint32_t address, int count);
// The address of a visible row.
uint32_t Dumprowaddress(const Dumpdescriptor& dump, int row);

// The scroll-bar position of firstaddr on the 0..TABLE_THUMBRANGE scale.
int Dumpscrollposition(const Dumpdescriptor& dump);
// TWM_SCROLL, TWM_ALTSCROLL and TWM_MOVE by `rows` (negative upwards, 0 only asks, TWM_MOVEFIRST and TWM_MOVELAST
// for TWM_MOVE). The new position, -1 when the view did not move, 0 for an empty dump.
int Scrolldump(Dumpdescriptor& dump, unsigned message, int rows);
// TWM_THUMB: the new position, or -1 when the view did not move.
int Thumbdump(Dumpdescriptor& dump, int thumb);
// TWM_CLICK and TWM_SHIFTCLICK at column and character `place` (column * 65536 + character) of a visible row:
// 1 when the selection changed, 0 when not, -1 for a click that starts no selection.
int Clickdump(Dumpdescriptor& dump, bool shift, uint32_t place, int row);
// TWM_FOLLOW on column 0 of a row: sets, or on the origin itself removes, the relative origin "$". 1 when handled.
int Followdump(Dumpdescriptor& dump, uint32_t place, int row);

// Scrolldumptoaddress for a view of `rows` visible rows (0: no window).
uint32_t Scrolldumpinrows(Dumpdescriptor* dump, uint32_t address, int flags, int rows);

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
// The start of the item `count` items before the item that holds `address` in a structure block (count 0: the start
// of that item), never below base. Without a decoder the address less count.
uint32_t Dumpitemback(const uint8_t* copy, uint32_t base, uint32_t size, uint32_t address, int count,
                      Dumpdecoder* decoder);
// The address `count` items after `address`, never beyond the block's end.
uint32_t Dumpitemforward(const uint8_t* copy, uint32_t base, uint32_t size, uint32_t address, int count,
                         Dumpdecoder* decoder);
KARVETH_END
