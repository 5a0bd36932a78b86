// The command table: every 32-bit x86 command form that the disassembler decodes and the assembler encodes, from the
// general-purpose set through the FPU, MMX, 3DNow! and SSE.
//
// Both readers take the first row that matches, so the order of the rows is part of their meaning: the most frequent
// forms of compiled code come first, and rows that only the assembler should find (aliases, reversed operands, search
// models) stand at the end. The table ends with a row whose mask is 0.
#pragma once

#include <span>

#include "karveth/disasm.h"

inline constexpr int kCommandrows = 683;

// The rows with the end row after them.
extern const Opcodeentry gCommandtable[kCommandrows + 1];
// CD 20 followed by a VxD service number, when VxD calls are decoded.
extern const Opcodeentry gVxdcallrow;
// Commands that may crash the system, with the warning as the name and an end row. Their type says when one applies.
extern const Opcodeentry gDangerrows[5];

enum Dangerscope {
  DANGER_NOTNT = 1,     // not on the Windows NT family
  DANGER_WITHLOCK = 7,  // only with a LOCK prefix
};

// The rows in table order, without the end row.
inline std::span<const Opcodeentry> Commandrows() { return {gCommandtable, kCommandrows}; }

// True when the row matches the match word (up to three bytes after the prefixes, see Opcodeentry).
constexpr bool Rowmatches(const Opcodeentry& row, uint32_t matchword) {
  return ((matchword ^ row.code) & row.mask) == 0;
}
