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

// The scope tables, one a level, created on first use; the level count is one past the highest level whose table
// exists. The open scope of a level is the one most recently added there, remembered by its start (0 none).
extern Sorteddata gScopetables[DEBUG_LEVELS];
extern int gScopelevels;
extern uint32_t gOpenscopes[DEBUG_LEVELS];

// The line table, in address order.
extern Sorteddata gLinetable;

// The value given to the system symbol handler when its session was opened, NULL while none is open. Closing the
// debuggee ends the session and clears it.
extern HANDLE gSymprocess;

// ---------------------------------------------------------------------------------------------------------------------
// Scopes, variables and types.

// Adds a copy of the scope at a level (0..255) and makes it the level's open scope. 0, or -1 for a bad level or scope,
// no memory, or when the table refuses it; after a failure the level has no open scope.
int Adddebugscope(int level, const Debugscope* scope);
// Appends a variable to the module's array, chained to the open scope of the level. 0 or -1.
int Adddebugvariable(Module* module, int level, const Debugvariable* variable);
// Appends a range record to the last variable of the level's open scope; its start, relative to the procedure, is
// made absolute. 0 or -1.
int Adddebugrange(Module* module, int level, const Debugvariable* range);
// Forgets the open scope of a level; returns the level.
int Closedebugscope(int level);
// Module base plus the virtual address of section n (from 1), 0 when there is no such section.
uint32_t Getsectionaddress(const Module* module, int section);
// Destroys every scope table and forgets the open scopes.
void Freedebugscopes(void);
// Forgets a module's scopes, variables, types, source files and main-program address.
void Deletedebuginfo(Module* module);
// A numeric leaf's value; `length` (may be NULL) receives its length in bytes, 0 for an unknown leaf. Reads at most
// 6 bytes.
uint32_t Readnumericleaf(const uint8_t* leaf, int* length);
// Bytes that a type occupies, 0 when unknown. Indexes from DEBUG_PRIMITIVELIMIT need the module.
uint32_t Gettypesize(Module* module, uint32_t type);
// The full name of the byte at `offset` inside a variable (buf[1A], rect.right+2) in a buffer of TEXTLEN; its length,
// 0 when none.
KARVETH_API int Decodefullvarname(Module* module, const Debugvariable* variable, int offset, char* name);
// The name of the argument or local of the procedure at a code address that covers an EBP offset, cut to the buffer
// (ending in "..." when cut); its length, 0 when none or for a buffer of 15 characters or less. A NULL module means
// the module of the address.
KARVETH_API int Getbprelname(Module* module, uint32_t address, int32_t offset, char* buffer, int bufferlength);

// ---------------------------------------------------------------------------------------------------------------------
// Lines and source files.

// Empties the source-file cache and (re)creates the line table. 0 or -1.
int Createlinetable(void);
// Removes the line records that overlap [start, end), and forgets the last answer of Getlinefromaddress.
void Deletelinerange(uint32_t start, uint32_t end);
// Nonzero when the line table holds records.
int Havelineinfo(void);
// The line record that holds the address, NULL when none. The record stays valid until the line table changes.
KARVETH_API Sourceline* Getlinefromaddress(uint32_t address);
// The address of the first line record in address order that overlaps [start, end), is of the file at `path` (any
// for NULL, compared without regard to case) and of `line` (DEBUG_ANYLINE: any), or 0.
KARVETH_API uint32_t Getaddressfromline(uint32_t start, uint32_t end, const char* path, uint32_t line);
// The range of the source module whose name key is given: 0, or -1 when none. Either output may be NULL.
KARVETH_API int Getsourcefilelimits(uint32_t namekey, uint32_t* start, uint32_t* end);
// The file on disk that a source name stands for, completed from the module's folder when it has none, in a buffer
// of PATHLEN; its length, 0 (with an empty buffer) when the key has no name.
int Getsourcepath(uint32_t namekey, char* path);
// The sort callback of the Table of source files: 1 by name and extension, 2 by path, then by module and key.
int Comparesourcefiles(const Itemheader* first, const Itemheader* second, int criterion);

// ---------------------------------------------------------------------------------------------------------------------
// Readers.

// Reads a module's debug information anew: Borland data in the image, then in the ".tds" file beside it, then
// through the system symbol handler; names its procedures and data and describes its procedures' arguments. 0 when
// debug information was read; 1 when Borland data was found but damaged (nothing of it is kept); -1 when none.
int Readdebuginfo(Module* module, uint32_t debugdirectoryoffset, const char* path);
// Reads Borland debug data from a file (the image, or a ".tds" file). 0 when read; -1 when the file holds none; 1
// when it is damaged, after everything read from it was removed again.
int Readborlanddebuginfo(Module* module, uint32_t debugdirectoryoffset, const char* path);
// Reads the module's symbols, source files, lines and locals through the system symbol handler. 0 or -1.
int Readdbghelpinfo(Module* module, uint32_t unused, const char* path);

KARVETH_END
