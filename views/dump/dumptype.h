// The display types of dumps: their geometry, their column layout and the steps between related types.
#pragma once

#include <cstdint>

#include "karveth/dump.h"

// The parts of a Dumptype word.
constexpr uint32_t Dumpkind(uint32_t type) { return type & DUMPTYPE_KINDMASK; }
constexpr uint32_t Dumpitemsize(uint32_t type) { return type & DUMPTYPE_SIZEMASK; }
constexpr uint32_t Dumpitemcount(uint32_t type) { return (type & DUMPTYPE_COUNTMASK) >> DUMPTYPE_COUNTSHIFT; }
// The display type without its view bits (backup, Esc closes).
constexpr uint32_t Dumpdisplaycode(uint32_t type) { return type & 0xFFFF; }

// Kinds whose lines are a fixed number of bytes on a grid from firstaddr.
constexpr bool Isfixedkind(uint32_t kind) { return kind != DUMPTYPE_DISASM && kind != DUMPTYPE_SPECIAL; }
// The three kinds of one dword a line with a comment.
constexpr bool Isaddresskind(uint32_t kind) {
  return kind == DUMPTYPE_ADDRESS || kind == DUMPTYPE_ADDRASCII || kind == DUMPTYPE_ADDRUNICODE;
}

// Bytes a line of a fixed kind covers: items per line times item size, at least 1.
uint32_t Dumplinestep(uint32_t type);
// True when the longest cell of a line of this type fits a table cell (TABLE_MAXCHARS characters). A stored type
// that does not is to be replaced by DUMP_HEXASCII8.
bool Dumptypefitsline(uint32_t type);
// The type that a click on column 1's title steps to, or 0 when the type does not step.
uint32_t Nextdumptype(uint32_t type);

// Menu placement of a display type offered to the user.
struct Dumptypeentry {
  uint32_t code;        // the display type; also the menu id except for the structure kind
  const char* submenu;  // NULL: at the top level of the menu
  const char* item;
};
// Every display type offered, in menu order.
extern const Dumptypeentry kDumptypes[22];

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
// Shows the backup copy instead of the data (nonzero, only when a backup exists) or the data, with column 0's title
// and title click to match.
void Setdumpbackupview(Dumpdescriptor* dump, int showbackup);
KARVETH_END
