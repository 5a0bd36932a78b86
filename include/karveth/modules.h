// The executable modules of the debuggee: one Module record per mapped program or DLL with the facts read from its
// PE file, and the lookups that the whole program uses to place an address in a module, a section or a fixup.
#pragma once

#include "karveth/platform.h"
#include "karveth/sorteddata.h"
#include "karveth/table.h"

KARVETH_BEGIN

struct Stringblock;    // a block of a module's string table, kept by the resource windows
struct Debugvariable;  // a variable of the module's debug information
struct Jumpreference;  // a jump, call or switch reference of the module's analysis

// Bits of Module.type.
typedef enum Moduletype {
  MODULETYPE_NEW = 0x1,        // appeared since the user last looked; drawn highlighted
  MODULETYPE_CONFIRMED = 0x2,  // found by the current refresh
  MODULETYPE_MAIN = 0x4,       // the program itself
  MODULETYPE_SEEN = 0x10,
  MODULETYPE_RESSTRINGS = 0x20,  // the resource strings were collected
} Moduletype;

// Module.pestate.
typedef enum Pestate {
  PESTATE_FAILED = -1,  // the file could not be read; never retried
  PESTATE_UNREAD = 0,
  PESTATE_READ = 1,
} Pestate;

// A section header as the PE file holds it.
typedef struct Sectionheader {
  char name[8];  // no terminator when 8 long
  uint32_t virtualsize;
  uint32_t virtualaddress;
  uint32_t sizeofrawdata;
  uint32_t pointertorawdata;
  uint32_t pointertorelocations;
  uint32_t pointertolinenumbers;
  uint16_t numberofrelocations;
  uint16_t numberoflinenumbers;
  uint32_t characteristics;
} Sectionheader;
KARVETH_ASSERT_SIZE(Sectionheader, 40);

// A location that the loader patches when it relocates the module.
typedef struct Fixup {
  uint32_t address;
  uint32_t size;  // bytes patched: 2, 4 or 8
} Fixup;
KARVETH_ASSERT_SIZE(Fixup, 8);

enum {
  MODULE_SHORTNAMELEN = 8,    // a short name has no terminator when it is this long
  MODULE_VERSIONLEN = 32,     // the file version with its terminator
  MODULE_MAXSECTIONS = 8191,  // more section headers than this are not read
};

// One executable module mapped in the debuggee, an item of the module table.
typedef struct Module {
  uint32_t base;      // where it is mapped (the item key)
  uint32_t size;      // SizeOfImage rounded up to whole pages
  uint32_t type;      // Moduletype bits
  uint32_t codebase;  // the code range
  uint32_t codesize;
  uint32_t resourcebase;             // the resource directory; equals base when there is none
  uint32_t resourcesize;             // 0: none
  struct Stringblock* stringblocks;  // NULL: none
  int32_t stringblockcount;
  int32_t stringblockcapacity;
  uint32_t entry;            // 0 when the entry RVA is 0
  uint32_t database;         // start of the main data section
  uint32_t importdirectory;  // the import directory, 0 not read
  uint32_t importsection;    // the section that holds the import directory
  uint32_t exportdirectory;  // the export directory, 0 not read
  uint32_t exportsize;
  uint32_t relocdirectory;  // the base-relocation directory, 0 not read
  uint32_t relocsize;
  char shortname[MODULE_SHORTNAMELEN];  // unique short name
  char path[PATHLEN];
  int32_t sectioncount;
  Sectionheader* sections;  // NULL when unreadable
  uint32_t headersize;      // SizeOfHeaders
  uint32_t preferredbase;   // ImageBase of the file: the preferred base
  int32_t fixupcount;
  Fixup* fixups;         // fixupcount entries sorted by address, then {0, 0}; NULL: none
  uint8_t* analysismap;  // the analysis map of the code range, NULL: not analysed
  uint32_t codecrc;
  uint8_t* hittracemap;                  // one hit-trace byte per code byte, NULL: none
  uint8_t* savedbytes;                   // original code bytes under hit-trace INT3s
  void* hittracespare;                   // always NULL
  Tablewindow nameswindow;               // the module's Names window
  struct Debugvariable* debugvariables;  // NULL: none
  int32_t debugvariablecount;
  int32_t debugvariablecapacity;
  void* debugtypes;                      // the debug-information types, NULL: none
  uint32_t mainprogram;                  // the program's main routine from debug information, 0 unknown
  uint32_t realsfxentry;                 // the real entry behind a self-extractor, 0 unknown
  int32_t namesoutdated;                 // the Names window's list is to be rebuilt
  uint32_t headercodesize;               // code size from header and sections, before the self-extractor is added
  uint32_t sfxsection;                   // the section that holds an entry above the code, 0 none
  uint32_t sfxsectionsize;               // its VirtualSize
  int32_t systemdll;                     // treated as a system DLL when stepping
  int32_t pestate;                       // Pestate
  int32_t symbolsloaded;                 // the system symbol handler holds symbols for it
  char fileversion[MODULE_VERSIONLEN];   // FileVersion of the version resource
  struct Jumpreference* jumpreferences;  // NULL: none
  int32_t jumpreferencecount;
  uint8_t reserved[60];
} Module;
KARVETH_ASSERT_SIZE(Module, 1125);

// A file handle of a loaded DLL that the debug event handed over, an item of the DLL-handle table.
typedef struct Dllhandle {
  uint32_t base;  // where the DLL is mapped
  uint32_t size;  // 1
  uint32_t type;  // 0
  HANDLE file;    // closed when the item goes
} Dllhandle;
KARVETH_ASSERT_SIZE(Dllhandle, 16);

// The module whose image contains the address, NULL if none. Address 0 empties the one-entry cache and returns NULL.
KARVETH_API Module* Findmodule(uint32_t address);
// The fixup that covers the address, else the first one above it; NULL past the last or without fixups. A NULL
// module means the module of the address.
KARVETH_API Fixup* Findfixup(Module* module, uint32_t address);
// The address's byte in its module's analysis map, NULL outside analysed code. `bytesleft` (may be NULL) receives the
// bytes from the address to the end of the code, 0 with NULL.
KARVETH_API uint8_t* Finddecode(uint32_t address, uint32_t* bytesleft);
// The offset of the address in its module's file, 0 when it has none. A NULL module means the module of the address.
KARVETH_API uint32_t Findfileoffset(Module* module, uint32_t address);
// Names a range: "whole memory", "empty range", a module, a module's section ("KERNEL32:.text") or
// "00401000..00401FFF". Returns the length, 0 for a NULL buffer.
KARVETH_API int Decoderange(uint32_t address, uint32_t size, char* text);

// Refreshes the module table from the debuggee and reads the PE file of every new module. 0; 1 when some module could
// not be queried (the table then keeps what it had); -1 without a ready debuggee.
KARVETH_API int Listmodules(void);

KARVETH_END
