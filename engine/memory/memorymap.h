// Cutting the debuggee's address space into the blocks of the memory map, and bringing the memory table up to date
// with them. The regions come from the system; what lies in them comes from the modules and threads.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/range.h"
#include "karveth/memory.h"
#include "karveth/modules.h"

// One region as the system reports it, in address order.
struct Memoryregion {
  uint32_t base;
  uint32_t size;
  uint32_t allocationbase;
  uint32_t allocationprotect;
  uint32_t state;    // MEM_COMMIT, MEM_RESERVE or MEM_FREE
  uint32_t protect;  // the current protection
  uint32_t type;     // MEM_PRIVATE, MEM_MAPPED or MEM_IMAGE
};

// Where a thread's data block and stack begin; 0 when unknown.
struct Threadplace {
  uint32_t threadid;
  uint32_t datablock;
  uint32_t stacklimit;
};

struct Memorysources {
  // The module whose image overlaps the range, or NULL.
  std::function<const Module*(Range)> moduleover;
  std::span<const Threadplace> threads;
  // The heap bits (MEMBLOCKTYPE_DEFAULTHEAP, MEMBLOCKTYPE_HEAP) of the heap blocks that overlap the range.
  std::function<uint32_t(Range)> heapbits;
};

// The blocks of the committed memory, each with its confirmed bit set. The module headers are recognised by reading
// them from the debuggee.
std::vector<Memoryblock> Planmemoryblocks(std::span<const Memoryregion> regions, const Memorysources& sources);

struct Memoryrefresh {
  int changes = 0;
  std::vector<Range> announced;  // new or changed blocks, for TWM_MEMCHANGED
};

// Confirms, updates in place or replaces the table's blocks by the planned ones and deletes those no longer found.
// A block that did not change keeps its record, its backup and its break-on-access mark.
Memoryrefresh Refreshmemorytable(Sorteddata& table, std::span<const Memoryblock> blocks);

// AllocationProtect as the initial access of a block: without the guard and no-cache bits, the write-copy forms as
// their read-write forms, and no access at all for reserved memory.
uint32_t Initialaccess(uint32_t allocationprotect, uint32_t state);

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
// The callbacks of the memory table: the order of the Memory map window's columns, and the release of a block's
// backup copy.
int Comparememoryblocks(const Itemheader* first, const Itemheader* second, int criterion);

// Set after debug events: the map may be stale, and Findmemory rebuilds it first unless "Smart update" is on.
extern int gMemorystale;
KARVETH_END
