// The debuggee's memory: the only way to read and write it, and the memory map, the table of its committed blocks.
//
// Every read and write of debuggee memory, in every subsystem and in plug-ins, goes through Readmemory and
// Writememory. They hide the INT3 bytes that the debugger planted, the protections of the memory breakpoint, pages
// that are not readable or writable as they stand, and whether the debuggee is running.
#pragma once

#include "karveth/platform.h"
#include "karveth/sorteddata.h"

KARVETH_BEGIN

// Mode bits of Readmemory and Writememory. Display code mostly reads with MEMMODE_USER | MEMMODE_SILENT.
typedef enum Memmode {
  MEMMODE_RAW = 0,
  // Reading: memory as the user sees it, with the original bytes under the debugger's own INT3s; it may be served
  // from a lent copy or the small-read cache. Writing: the INT3 breakpoints in the range are deleted first, and
  // afterwards the windows are told that the memory changed.
  MEMMODE_USER = 0x1,
  MEMMODE_SILENT = 0x2,      // no error box on failure
  MEMMODE_INVALIDATE = 0x4,  // writing: the analysis of the range is cleared and its hit-trace points removed
} Memmode;

enum {
  MEMORY_PAGESIZE = 0x1000,
  MEMORY_COMMANDSIZE = 16,  // the most bytes that one command occupies
};

// Reads `size` bytes at `address` into `buffer`. Returns size, or 0 on failure: a NULL buffer, address 0 or size 0
// (silently), a range that wraps past the top of memory, or memory that cannot be read even with its protection
// lifted for the moment. A failed read leaves the buffer's contents undefined.
KARVETH_API uint32_t Readmemory(void* buffer, uint32_t address, uint32_t size, uint32_t mode);
// Writes `size` bytes at `address`. Returns size, or 0 on failure. A range that crosses a page boundary and runs
// over the end of the memory block that holds its start is refused.
KARVETH_API uint32_t Writememory(const void* buffer, uint32_t address, uint32_t size, uint32_t mode);
// Copies the up to MEMORY_COMMANDSIZE bytes at `address` as the user sees them into `buffer` and returns their count,
// 0 when none is readable or the buffer is NULL. Address 0 empties the one-command cache and returns 0.
KARVETH_API uint32_t Readcommand(uint32_t address, void* buffer);
// Lends a local image of debuggee memory base .. base+size-1, from which user-mode reads inside it are served until
// the loan is cancelled with (NULL, 0, 0). The buffer stays the caller's, who cancels before freeing it. Lending
// and cancelling also empty the small-read cache.
KARVETH_API void Havecopyofmemory(const void* copy, uint32_t base, uint32_t size);

// Bits of Memoryblock.type.
typedef enum Memblocktype {
  MEMBLOCKTYPE_NEW = 0x1,               // appeared or changed at the last refresh
  MEMBLOCKTYPE_CONFIRMED = 0x2,         // found by the current refresh
  MEMBLOCKTYPE_DEFAULTHEAP = 0x20000,   // holds a block of the process's default heap (9x platform)
  MEMBLOCKTYPE_HEAP = 0x40000,          // holds a block of another heap (9x platform)
  MEMBLOCKTYPE_SFX = 0x80000,           // starts inside the module's self-extractor section
  MEMBLOCKTYPE_CODE = 0x100000,         // starts inside the module's code as the header gives it
  MEMBLOCKTYPE_DATA = 0x200000,         // starts at the module's data base
  MEMBLOCKTYPE_IMPORT = 0x400000,       // holds the start of the module's import section
  MEMBLOCKTYPE_EXPORT = 0x800000,       // overlaps the export directory
  MEMBLOCKTYPE_RESOURCE = 0x1000000,    // overlaps the resource directory
  MEMBLOCKTYPE_RELOC = 0x2000000,       // overlaps the base-relocation directory
  MEMBLOCKTYPE_STACK = 0x4000000,       // starts at a thread's stack limit
  MEMBLOCKTYPE_THREADDATA = 0x8000000,  // starts at a thread's data block
  MEMBLOCKTYPE_HEADER = 0x10000000,     // the module's PE header
  MEMBLOCKTYPE_GUARDED = 0x20000000,    // break-on-access set by the Memory map window
  MEMBLOCKTYPE_CONTENTS = 0x1FFE0000,   // what the block holds: the bits from DEFAULTHEAP to HEADER
} Memblocktype;

// One committed memory block of the debuggee, an item of the memory table.
typedef struct Memoryblock {
  uint32_t base;            // first address (the item key)
  uint32_t size;            // a multiple of the page size
  uint32_t type;            // Memblocktype bits
  uint32_t allocationbase;  // AllocationBase of its regions
  uint32_t initialaccess;   // AllocationProtect of the first region without PAGE_GUARD and PAGE_NOCACHE, the
                            // write-copy protections shown as their read-write forms
  uint32_t state;           // State | Protect | Type of the first region
  uint32_t ownerthread;     // thread id for stacks and thread data blocks, else 0
  char sectionname[8];      // the module section in which the block starts; no terminator when 8 long
  void* backup;             // GlobalAlloc'ed copy of the whole block, or NULL
  uint8_t reserved[32];
} Memoryblock;
KARVETH_ASSERT_SIZE(Memoryblock, 72);

// One block of a heap, an item of the heap table (9x platform only).
typedef struct Heapblock {
  uint32_t base;
  uint32_t size;
  uint32_t type;    // MEMBLOCKTYPE_DEFAULTHEAP or MEMBLOCKTYPE_HEAP with the new and confirmed bits
  uint32_t heapid;  // the Tool Help heap id
} Heapblock;
KARVETH_ASSERT_SIZE(Heapblock, 16);

// The memory block that contains the address, NULL if none. Address 0 forgets the cached block and returns NULL.
KARVETH_API Memoryblock* Findmemory(uint32_t address);
// Rebuilds the memory map from the debuggee. Blocks that did not change keep their identity, backup and
// break-on-access mark. 0 after a refresh; -1 without a debuggee or without the system functions it needs.
KARVETH_API int Listmemory(void);
// Sets (nonzero) or clears the guard-page attribute over a range, from the base of the first region it touches.
// 0, or -1 when a region could not be changed (those changed before stay changed) or off the NT platform.
KARVETH_API int Guardmemory(uint32_t base, uint32_t size, int set);

KARVETH_END
