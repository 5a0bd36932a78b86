// Structure dumps: a small line-oriented script locates the items of a memory block by expressions over the block,
// checks its data, and names each item's type, so that a structure such as a PE header is described once, as data,
// and shown item by item. The known-function database supplies the field-by-field layouts of "STRUCT" items.
//
// A script is lines separated by LF; blanks before a statement are skipped and keywords compared without case:
//   END                                  decoding ends
//   ASSERT expression                    decoding ends unless the expression is valid and not 0
//   LET %A=expression                    the structure base %A takes the value; an invalid one ends decoding
//   AT address,size,type [comment]       one item
//   REP count,address,size,type [comment]   count items, with %B = 0 .. count - 1
// Any other line is a remark. Types are DWORD, WORD, BYTE, ASCII, STRUCT (the comment names the layout) or a known
// argument type of up to 4 bytes; a ';' ends the shown comment.
#pragma once

#include <cstdint>

#include "karveth/disasm.h"

// Decodes the item of the block [base, base + size) that contains `address`, reading the block from `copy` when one
// is given and from the debuggee otherwise. Returns the length of the item that begins at the address, 1 for an
// address inside the block that no item decodes (result->address then holds the start of the item that claims it,
// or the address itself), and 0 outside the block or for a NULL result or script. Mode 0 gives only the start,
// length and kind (in commandtype); any higher mode also fills the hex dump, text and comment.
int Decodestructure(const uint8_t* copy, uint32_t base, uint32_t size, uint32_t address, Disasmresult* result,
                    int mode, const char* script);

// The Dumpdecoder of PE headers. With every argument zero it returns 1024, the largest item it reports.
uint32_t Decodepeheader(const uint8_t* copy, uint32_t base, uint32_t size, uint32_t address, Disasmresult* result,
                        int mode);

// The built-in script of the PE header.
extern const char kPeheaderscript[];
