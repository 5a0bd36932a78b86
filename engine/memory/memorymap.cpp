#include "engine/memory/memorymap.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"
#include "engine/memory/memory.h"
#include "karveth/sorteddata.h"

int gMemorystale = 0;

namespace {

// The system's values, which the logic build has no header for.
constexpr uint32_t kCommit = 0x1000;
constexpr uint32_t kReserve = 0x2000;
constexpr uint32_t kNoaccess = 0x01;
constexpr uint32_t kReadwrite = 0x04;
constexpr uint32_t kWritecopy = 0x08;
constexpr uint32_t kExecutereadwrite = 0x40;
constexpr uint32_t kExecutewritecopy = 0x80;
constexpr uint32_t kGuard = 0x100;
constexpr uint32_t kNocache = 0x200;

constexpr uint32_t kPesignature = 0x00004550;
constexpr uint32_t kDosheadersize = 64;
constexpr uint32_t kPeoffsetfield = 60;

constexpr uint64_t Pageup(uint64_t value) { return (value + MEMORY_PAGESIZE - 1) / MEMORY_PAGESIZE * MEMORY_PAGESIZE; }

// Consecutive regions of one allocation with the same kind form one run.
struct Run {
  size_t first;  // index of its first region
  size_t count;
  Range range;
};

bool Samerun(const Memoryregion& left, const Memoryregion& right) {
  return left.allocationbase == right.allocationbase && left.state == right.state && left.type == right.type &&
         Initialaccess(left.allocationprotect, left.state) == Initialaccess(right.allocationprotect, right.state);
}

bool Hasheader(const Module& module, uint32_t blocksize) {
  uint32_t offset = 0, signature = 0;
  if (blocksize < kDosheadersize) return false;
  if (Readmemory(&offset, module.base + kPeoffsetfield, 4, MEMMODE_USER | MEMMODE_SILENT) != 4) return false;
  if (offset >= blocksize) return false;
  return Readmemory(&signature, module.base + offset, 4, MEMMODE_USER | MEMMODE_SILENT) == 4 &&
         signature == kPesignature;
}

// The part of the block that a module's sections give: the end is cut at section starts, and the section that holds
// the start names the block and says what it contains.
void Placeinsections(const Module& module, uint32_t start, uint64_t& end, Memoryblock& block) {
  for (int i = 0; module.sections && i < module.sectioncount; ++i) {
    const Sectionheader& section = module.sections[i];
    const uint64_t sectionstart = uint64_t{module.base} + section.virtualaddress;
    const uint64_t sectionend = sectionstart + Pageup(section.virtualsize);
    if (sectionstart > start && sectionstart < end) {
      end = sectionstart;
      continue;
    }
    if (sectionstart > start || sectionend <= start) continue;
    end = std::min(end, sectionend);
    std::memcpy(block.sectionname, section.name, sizeof block.sectionname);
    const Range here{start, static_cast<uint32_t>(end - start)};
    if (Range{module.sfxsection, module.sfxsectionsize}.contains(start)) block.type |= MEMBLOCKTYPE_SFX;
    if (Range{module.codebase, module.headercodesize}.contains(start)) block.type |= MEMBLOCKTYPE_CODE;
    if (start == module.database) block.type |= MEMBLOCKTYPE_DATA;
    if (module.importsection && here.contains(module.importsection)) block.type |= MEMBLOCKTYPE_IMPORT;
    if (here.overlaps({module.exportdirectory, module.exportsize})) block.type |= MEMBLOCKTYPE_EXPORT;
    if (here.overlaps({module.resourcebase, module.resourcesize})) block.type |= MEMBLOCKTYPE_RESOURCE;
    if (here.overlaps({module.relocdirectory, module.relocsize})) block.type |= MEMBLOCKTYPE_RELOC;
    return;
  }
}

// Where a thread's data block or stack begins, sorted once per refresh.
struct Threadmark {
  uint32_t address;
  uint32_t kind;  // MEMBLOCKTYPE_THREADDATA or MEMBLOCKTYPE_STACK
  uint32_t threadid;
  bool operator<(const Threadmark& other) const {
    // A stack that begins where a data block does takes the block, as it is marked last.
    if (address != other.address) return address < other.address;
    return kind == MEMBLOCKTYPE_THREADDATA && other.kind == MEMBLOCKTYPE_STACK;
  }
};

std::vector<Threadmark> Sortthreadmarks(std::span<const Threadplace> threads) {
  std::vector<Threadmark> marks;
  for (const Threadplace& thread : threads) {
    if (thread.datablock) marks.push_back({thread.datablock, MEMBLOCKTYPE_THREADDATA, thread.threadid});
    if (thread.stacklimit) marks.push_back({thread.stacklimit, MEMBLOCKTYPE_STACK, thread.threadid});
  }
  std::stable_sort(marks.begin(), marks.end());
  return marks;
}

// The marks that begin at the block's start make it theirs; the first one inside it ends it.
void Placethreadmarks(std::span<const Threadmark> marks, uint32_t start, uint64_t& end, Memoryblock& block) {
  auto mark = std::lower_bound(marks.begin(), marks.end(), start,
                               [](const Threadmark& left, uint32_t address) { return left.address < address; });
  for (; mark != marks.end() && mark->address == start; ++mark) {
    block.type = (block.type & ~MEMBLOCKTYPE_CONTENTS) | mark->kind;
    block.ownerthread = mark->threadid;
  }
  if (mark != marks.end() && mark->address < end) end = mark->address;
}

void Cutrun(std::span<const Memoryregion> regions, const Run& run, const Memorysources& sources,
            std::span<const Threadmark> marks, std::vector<Memoryblock>& blocks) {
  const Memoryregion& first = regions[run.first];
  uint64_t start = run.range.base;
  while (start < run.range.end()) {
    Memoryblock block{};
    block.type = MEMBLOCKTYPE_CONFIRMED;
    block.allocationbase = first.allocationbase;
    block.initialaccess = Initialaccess(first.allocationprotect, first.state);
    uint64_t end = run.range.end();
    const auto here = [&] { return Range{static_cast<uint32_t>(start), static_cast<uint32_t>(end - start)}; };
    const Module* module = sources.moduleover ? sources.moduleover(here()) : nullptr;
    if (module) {
      Placeinsections(*module, static_cast<uint32_t>(start), end, block);
      if (start == module->base && Hasheader(*module, static_cast<uint32_t>(end - start)))
        block.type |= MEMBLOCKTYPE_HEADER;
    }
    Placethreadmarks(marks, static_cast<uint32_t>(start), end, block);
    if (sources.heapbits) block.type |= sources.heapbits(here());
    // The block shows the state and access of the region in which it starts.
    for (size_t i = run.first; i < run.first + run.count; ++i) {
      const Memoryregion& region = regions[i];
      if (Range{region.base, region.size}.contains(static_cast<uint32_t>(start))) {
        block.state = region.state | region.protect | region.type;
        break;
      }
    }
    block.base = static_cast<uint32_t>(start);
    block.size = static_cast<uint32_t>(end - start);
    blocks.push_back(block);
    start = end;
  }
}

}  // namespace

uint32_t Initialaccess(uint32_t allocationprotect, uint32_t state) {
  if (state == kReserve) return kNoaccess;
  uint32_t access = allocationprotect & ~(kGuard | kNocache);
  if (access == kWritecopy) access = kReadwrite;
  if (access == kExecutewritecopy) access = kExecutereadwrite;
  return access;
}

std::vector<Memoryblock> Planmemoryblocks(std::span<const Memoryregion> regions, const Memorysources& sources) {
  std::vector<Memoryblock> blocks;
  const std::vector<Threadmark> marks = Sortthreadmarks(sources.threads);
  for (size_t i = 0; i < regions.size();) {
    Run run{i, 1, {regions[i].base, regions[i].size}};
    while (run.first + run.count < regions.size() && Samerun(regions[run.first], regions[run.first + run.count]) &&
           regions[run.first + run.count].base == run.range.end()) {
      run.range.size += regions[run.first + run.count].size;
      ++run.count;
    }
    if (regions[i].state == kCommit && !run.range.empty()) Cutrun(regions, run, sources, marks, blocks);
    i += run.count;
  }
  return blocks;
}

Memoryrefresh Refreshmemorytable(Sorteddata& table, std::span<const Memoryblock> blocks) {
  Memoryrefresh refresh;
  auto* items = static_cast<Memoryblock*>(table.items);
  for (int i = 0; items && i < table.count; ++i) items[i].type &= ~MEMBLOCKTYPE_CONFIRMED;
  for (const Memoryblock& planned : blocks) {
    auto* held = static_cast<Memoryblock*>(Findsorteddata(&table, planned.base + planned.size - 1));
    if (held && held->base == planned.base && held->size == planned.size &&
        held->allocationbase == planned.allocationbase && held->initialaccess == planned.initialaccess) {
      held->type = (held->type & MEMBLOCKTYPE_GUARDED) | planned.type;
      held->ownerthread = planned.ownerthread;
      std::memcpy(held->sectionname, planned.sectionname, sizeof held->sectionname);
      held->state = planned.state;
      continue;
    }
    Deletesorteddatarange(&table, planned.base, static_cast<uint32_t>(Range{planned.base, planned.size}.end()));
    Memoryblock added = planned;
    added.type |= MEMBLOCKTYPE_NEW;
    if (Addsorteddata(&table, &added)) refresh.announced.push_back({planned.base, planned.size});
    ++refresh.changes;
  }
  refresh.changes += Deletenonconfirmedsorteddata(&table);
  return refresh;
}

int Comparememoryblocks(const Itemheader* first, const Itemheader* second, int criterion) {
  const auto& a = *reinterpret_cast<const Memoryblock*>(first);
  const auto& b = *reinterpret_cast<const Memoryblock*>(second);
  const auto order = [](uint32_t left, uint32_t right) { return left < right ? -1 : left > right ? 1 : 0; };
  int result = 0;
  switch (criterion) {
    case 0: break;
    case 1: result = order(b.size, a.size); break;
    case 2: result = order(a.allocationbase, b.allocationbase); break;
    case 3:
      result = Comparenocase(Fieldtext(a.sectionname), Fieldtext(b.sectionname));
      if (result == 0) result = order(a.type & MEMBLOCKTYPE_CONTENTS, b.type & MEMBLOCKTYPE_CONTENTS);
      break;
    case 5: result = order(a.state, b.state); break;
    case 6: result = order(a.state & 0xFF, b.state & 0xFF); break;
    case 7: result = order(a.initialaccess & 0xFF, b.initialaccess & 0xFF); break;
    default: break;
  }
  return result != 0 ? result : order(a.base, b.base);
}
