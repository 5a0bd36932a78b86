// Debug information: the scopes, variables and types that the readers collect, the line table that maps code
// addresses to source lines and back, the table of source files, and the readers of Borland data and of the system
// symbol handler.
//
// Every name read from debug information is kept once in the name table as NAMETYPE_DEBUGSTRING at the address
// module base + string index. Records refer to such a string by that address, its name key; 0 means no name. All
// modules share the scope tables, the line table and the table of source files; a module's entries are those inside
// its address range.
#pragma once

#include "karveth/analysis.h"  // Debugkind, Debugvariable
#include "karveth/modules.h"
#include "karveth/platform.h"
#include "karveth/sorteddata.h"

KARVETH_BEGIN

enum {
  DEBUG_LEVELS = 256,  // nesting levels of scopes: 0 module, 1 source module, 2 procedure, 3.. blocks
  DEBUG_LEVELMODULE = 0,
  DEBUG_LEVELSOURCE = 1,
  DEBUG_LEVELPROCEDURE = 2,
  DEBUG_PRIMITIVELIMIT = 0x1000,  // type indexes below name primitive types, from it on records of the types block
  DEBUG_ANYLINE = -1,             // Getaddressfromline: any line
};

// A scope of debug information, the item of a scope table.
typedef struct Debugscope {
  uint32_t start;         // first address
  uint32_t size;          // bytes
  uint32_t kind;          // Debugkind: NONE for module and source module, LOCALPROC or GLOBALPROC, BLOCK
  uint32_t bodystart;     // first address after the procedure's frame set-up; start when none was found
  uint32_t namekey;       // 0 none
  uint32_t type;          // the procedure's type index, 0 none
  int32_t firstvariable;  // index into the module's variable array, -1 none
  int32_t lastvariable;   // -1 none
  int32_t lastrange;      // last range record of the last variable, -1 none
} Debugscope;
KARVETH_ASSERT_SIZE(Debugscope, 36);

// One run of code of a source line, the item of the line table.
typedef struct Sourceline {
  uint32_t address;  // first code address
  uint32_t size;     // bytes of code
  uint32_t namekey;  // the source file's name
  uint32_t line;     // counted from 0
} Sourceline;
KARVETH_ASSERT_SIZE(Sourceline, 16);

// A source file known from debug information, the item of the Table of source files (gSourcefiles).
typedef struct Sourcefileitem {
  uint32_t namekey;  // the file's name: the item key
  uint32_t size;     // 1
  uint32_t type;     // 0
} Sourcefileitem;
KARVETH_ASSERT_SIZE(Sourcefileitem, 12);

// ---------------------------------------------------------------------------------------------------------------------
// Scopes, variables and types.

// The full name of the byte at `offset` inside a variable (buf[1A], rect.right+2) in a buffer of TEXTLEN; its length,
// 0 when none.
KARVETH_API int Decodefullvarname(Module* module, const Debugvariable* variable, int offset, char* name);
// The name of the argument or local of the procedure at a code address that covers an EBP offset, cut to the buffer
// (ending in "..." when cut); its length, 0 when none or for a buffer of 15 characters or less. A NULL module means
// the module of the address.
KARVETH_API int Getbprelname(Module* module, uint32_t address, int32_t offset, char* buffer, int bufferlength);

// ---------------------------------------------------------------------------------------------------------------------
// Lines and source files.

// The line record that holds the address, NULL when none. The record stays valid until the line table changes.
KARVETH_API Sourceline* Getlinefromaddress(uint32_t address);
// The address of the first line record in address order that overlaps [start, end), is of the file at `path` (any
// for NULL, compared without regard to case) and of `line` (DEBUG_ANYLINE: any), or 0.
KARVETH_API uint32_t Getaddressfromline(uint32_t start, uint32_t end, const char* path, uint32_t line);
// The range of the source module whose name key is given: 0, or -1 when none. Either output may be NULL.
KARVETH_API int Getsourcefilelimits(uint32_t namekey, uint32_t* start, uint32_t* end);

KARVETH_END
