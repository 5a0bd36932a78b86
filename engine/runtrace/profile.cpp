#include "engine/runtrace/profile.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/buffer.h"
#include "engine/runtrace/record.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "karveth/disasm.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/session.h"
#include "karveth/table.h"

uint32_t gProfilebase;
uint32_t gProfilesize;

namespace {

constexpr int kCommandcolumn = 2;
char kGroupedtitle[] = "First command";
char kSingletitle[] = "Command";

struct Hit {
  uint32_t address;
  uint32_t count;
};

// Every executed step's EIP with its number of executions, in address order: sorted once for all blocks.
std::vector<Hit> Sortedhits() {
  std::span<const Runtraceitem> older, newer;
  Runtraceeips(older, newer);
  std::vector<uint32_t> eips;
  eips.reserve(older.size() + newer.size());
  for (const auto part : {older, newer})
    for (const Runtraceitem& item : part) eips.push_back(item.eip);
  std::sort(eips.begin(), eips.end());
  std::vector<Hit> hits;
  for (const uint32_t eip : eips) {
    if (!hits.empty() && hits.back().address == eip)
      hits.back().count++;
    else
      hits.push_back({eip, 1});
  }
  return hits;
}

void Deleteallitems() {
  if (gProfile.items) Deletesorteddatarange(&gProfile, 0, 0xFFFFFFFF);
}

// Adds the rows of one stretch start..start+n-1 whose hits are hits[first..last).
void Addstretch(uint32_t start, uint32_t n, const Hit* hits, const Hit* end, const uint8_t* copy) {
  for (const Hit* hit = hits; hit < end;) {
    Profileitem item{hit->address, 1, 0, hit->count};
    const Hit* next = hit + 1;
    if (gGroupprofile) {
      uint32_t i = hit->address - start;
      for (;;) {
        uint32_t e = Disassembleforward(copy, start, n, start + i, 1, 1) - start;
        if (e <= i) e = i + 1;
        i++;
        // Another count inside the command splits the group one byte into it.
        if (next < end && next->address - start < std::min(e, n)) break;
        i = e;
        if (i >= n || next >= end || next->address - start != i || next->count != item.hitcount) break;
        next++;
      }
      item.size = std::min(i, n) - (hit->address - start);
    }
    Addsorteddata(&gProfile, &item);
    hit = next;
  }
}

}  // namespace

void Buildprofile() {
  gProfilewindow.bar.title[kCommandcolumn] = gGroupprofile ? kGroupedtitle : kSingletitle;
  Deleteallitems();
  if (!gProcesshandle || gProfilesize == 0 || Runtracesize() <= 1) {
    Redrawprofilewindow();
    return;
  }
  if (!gMemory.items) return;
  const std::vector<Hit> hits = Sortedhits();
  const uint64_t rangeend = uint64_t(gProfilebase) + gProfilesize;
  Buffer<uint8_t> copy;
  const auto* blocks = static_cast<const Memoryblock*>(gMemory.items);
  for (int b = 0; b < gMemory.count; b++) {
    const uint64_t start = std::max<uint64_t>(blocks[b].base, gProfilebase);
    const uint64_t end = std::min<uint64_t>(uint64_t(blocks[b].base) + blocks[b].size, rangeend);
    if (end <= start) continue;
    const auto first = std::lower_bound(hits.begin(), hits.end(), start,
                                        [](const Hit& hit, uint64_t address) { return hit.address < address; });
    const auto last = std::lower_bound(first, hits.end(), end,
                                       [](const Hit& hit, uint64_t address) { return hit.address < address; });
    if (first == last) continue;
    const auto n = static_cast<uint32_t>(end - start);
    const uint8_t* bytes = nullptr;
    if (gGroupprofile) {
      if (copy.size() < n && !copy.resize(n)) {
        Error("Unable to allocate %li bytes of memory", static_cast<long>(n));
        Clearprofile();
        return;
      }
      if (Readmemory(copy.data(), static_cast<uint32_t>(start), n, MEMMODE_USER | MEMMODE_SILENT) == n)
        bytes = copy.data();
    }
    Addstretch(static_cast<uint32_t>(start), n, &*first, &*first + (last - first), bytes);
  }
  Redrawprofilewindow();
}

void Clearprofile() {
  Deleteallitems();
  gProfilebase = gProfilesize = 0;
  Redrawprofilewindow();
}

int Compareprofileitems(const Itemheader* first, const Itemheader* second, int criterion) {
  const auto* a = reinterpret_cast<const Profileitem*>(first);
  const auto* b = reinterpret_cast<const Profileitem*>(second);
  if (criterion == 0 && a->hitcount != b->hitcount) return a->hitcount > b->hitcount ? -1 : 1;
  if (a->address != b->address) return a->address < b->address ? -1 : 1;
  return 0;
}
