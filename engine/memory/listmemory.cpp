// The memory map from the system's picture of the debuggee's address space.
#include <vector>

#include "base/range.h"
#include "engine/memory/memory.h"
#include "engine/memory/memorymap.h"
#include "engine/session/session.h"
#include "engine/startup/startup.h"
#include "karveth/cpu.h"
#include "karveth/dump.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/session.h"
#include "karveth/table.h"
#include "karveth/threads.h"
#include "views/cpu/cpu.h"

#include <tlhelp32.h>

namespace {

constexpr uint32_t kThreadstackfields = 4;  // the stack base and limit follow the first dword of the data block
constexpr uint32_t kHeapdefault = MEMBLOCKTYPE_DEFAULTHEAP | MEMBLOCKTYPE_NEW | MEMBLOCKTYPE_CONFIRMED;
constexpr uint32_t kHeapother = MEMBLOCKTYPE_HEAP | MEMBLOCKTYPE_NEW | MEMBLOCKTYPE_CONFIRMED;

bool Haveprocess() { return gProcesshandle && gProcesshandle != PROCESS_PLACEHOLDER && gProcessid != 0; }

template <typename Item, typename Action>
void Eachitem(Sorteddata& table, Action action) {
  auto* items = static_cast<Item*>(table.items);
  for (int i = 0; items && i < table.count; ++i) action(items[i]);
}

// The heaps of the process, which only the 9x platform lets the Tool Help functions walk. Returns the changes.
int Listheaps() {
  if (gPlatform != PLATFORM_WIN9X || gHeap.items == nullptr) return 0;
  Eachitem<Heapblock>(gHeap, [](Heapblock& heap) { heap.type &= ~MEMBLOCKTYPE_CONFIRMED; });
  int changes = 0;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPHEAPLIST, gProcessid);
  if (snapshot != INVALID_HANDLE_VALUE) {
    HEAPLIST32 list{sizeof list};
    for (BOOL more = Heap32ListFirst(snapshot, &list); more; more = Heap32ListNext(snapshot, &list)) {
      HEAPENTRY32 entry{sizeof entry};
      for (BOOL next = Heap32First(&entry, gProcessid, list.th32HeapID); next; next = Heap32Next(&entry)) {
        if ((entry.dwFlags & LF32_FREE) || entry.dwBlockSize == 0) continue;
        const auto address = static_cast<uint32_t>(entry.dwAddress);
        const auto size = static_cast<uint32_t>(entry.dwBlockSize);
        auto* held = static_cast<Heapblock*>(Findsorteddatarange(&gHeap, address, address + size));
        if (held && held->base == address && held->size == size && held->heapid == list.th32HeapID) {
          held->type |= MEMBLOCKTYPE_CONFIRMED;
          if (held->type & MEMBLOCKTYPE_NEW) held->type &= ~MEMBLOCKTYPE_NEW, ++changes;
          continue;
        }
        const Heapblock heap{address, size, (list.dwFlags & HF32_DEFAULT) ? kHeapdefault : kHeapother,
                             static_cast<uint32_t>(list.th32HeapID)};
        Addsorteddata(&gHeap, &heap);
        ++changes;
      }
    }
    CloseHandle(snapshot);
  }
  return changes + Deletenonconfirmedsorteddata(&gHeap);
}

std::vector<Threadplace> Placethreads() {
  std::vector<Threadplace> places;
  Eachitem<Thread>(gThreads, [&](Thread& thread) {
    thread.stackbase = thread.stacklimit = 0;
    uint32_t stack[2];
    if (thread.datablock && Readmemory(stack, thread.datablock + kThreadstackfields, sizeof stack,
                                       MEMMODE_USER | MEMMODE_SILENT) == sizeof stack) {
      thread.stackbase = stack[0];
      thread.stacklimit = stack[1];
    }
    places.push_back({thread.threadid, thread.datablock, thread.stacklimit});
  });
  return places;
}

std::vector<Memoryregion> Queryregions() {
  std::vector<Memoryregion> regions;
  uint64_t address = 0;
  while (address < (uint64_t{1} << 32)) {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQueryEx(gProcesshandle, reinterpret_cast<void*>(static_cast<uintptr_t>(address)), &region,
                       sizeof region) == 0 ||
        region.RegionSize == 0)
      break;
    regions.push_back({static_cast<uint32_t>(reinterpret_cast<uintptr_t>(region.BaseAddress)),
                       static_cast<uint32_t>(region.RegionSize),
                       static_cast<uint32_t>(reinterpret_cast<uintptr_t>(region.AllocationBase)),
                       region.AllocationProtect, region.State, region.Protect, region.Type});
    address = reinterpret_cast<uintptr_t>(region.BaseAddress) + uint64_t{region.RegionSize};
  }
  return regions;
}

}  // namespace

int Listmemory() {
  if (!Haveprocess() || gMemory.items == nullptr) return -1;
  gMemorystale = 0;
  int changes = Listheaps();
  const std::vector<Threadplace> threads = Placethreads();
  Memorysources sources;
  sources.moduleover = [](Range range) {
    return static_cast<const Module*>(Findsorteddatarange(&gModules, range.base, static_cast<uint32_t>(range.end())));
  };
  sources.threads = threads;
  sources.heapbits = [](Range range) {
    uint32_t bits = 0;
    Eachitem<Heapblock>(gHeap, [&](Heapblock& heap) {
      if (range.overlaps({heap.base, heap.size})) bits |= heap.type & (MEMBLOCKTYPE_DEFAULTHEAP | MEMBLOCKTYPE_HEAP);
    });
    return bits;
  };
  const std::vector<Memoryregion> regions = Queryregions();
  const Memoryrefresh refresh = Refreshmemorytable(gMemory, Planmemoryblocks(regions, sources));
  for (const Range& range : refresh.announced) Broadcast(TWM_MEMCHANGED, range.base, static_cast<LPARAM>(range.end()));
  changes += refresh.changes;
  if (changes) {
    if (gMemorywindow.window) InvalidateRect(gMemorywindow.window, nullptr, FALSE);
    if (gHeapwindow.window) InvalidateRect(gHeapwindow.window, nullptr, FALSE);
  }
  return 0;
}

int Guardmemory(uint32_t base, uint32_t size, int set) {
  if (gPlatform != PLATFORM_NT) return -1;
  const uint64_t end = Range{base, size}.end();
  uint64_t current = base;
  while (current < end) {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQueryEx(gProcesshandle, reinterpret_cast<void*>(static_cast<uintptr_t>(current)), &region,
                       sizeof region) == 0)
      return -1;
    const uint64_t regionbase = reinterpret_cast<uintptr_t>(region.BaseAddress);
    const uint64_t regionend = std::min<uint64_t>(regionbase + region.RegionSize, end);
    const DWORD access = set ? region.Protect | PAGE_GUARD : region.Protect & ~PAGE_GUARD;
    DWORD previous;
    if (regionend <= regionbase || !VirtualProtectEx(gProcesshandle, region.BaseAddress,
                                                     static_cast<SIZE_T>(regionend - regionbase), access, &previous))
      return -1;
    current = regionend;
  }
  return 0;
}

void Destroymemoryblock(Itemheader* item) {
  auto* block = reinterpret_cast<Memoryblock*>(item);
  if (block->backup == nullptr) return;
  GlobalFree(block->backup);
  block->backup = nullptr;
  Updatecpubackup(block);
}
