// The orders and caches behind the list windows of a large session: the Names window sorted by name, the list of
// intermodular calls sorted by destination, and the call-stack walker's caches. Each line compares the plain form
// (keys made at every comparison, a cache searched from its front) with the one built, measured in the same run:
// `name ratio`, the plain time over ours.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/callstack/simulation.h"
#include "analysis/names/nametable.h"
#include "analysis/namewindow/namelist.h"
#include "analysis/references/refkeys.h"
#include "base/text.h"
#include "bench/measure.h"
#include "karveth/names.h"
#include "karveth/search.h"
#include "karveth/sorteddata.h"
#include "tests/fake/debuggee.h"

namespace {

constexpr uint32_t kBase = 0x10000000;
constexpr uint32_t kCodestart = kBase + 0x1000;
constexpr uint32_t kNamestep = 16;  // bytes between two named functions
constexpr int kNames = 200000;
constexpr int kRepeats = 3;        // runs of each side, of which the shortest counts
constexpr int kBydestination = 2;  // the intermodular calls' sort criterion of their destination column

// Function names of a large DLL, most with decoration, in no order of their addresses.
std::string Functionname(uint32_t index) {
  static constexpr const char* kPrefixes[] = {"", "_", "?", "__imp_", "@"};
  static constexpr const char* kStems[] = {"Create", "Get", "Set", "Query", "Open", "Close", "Read", "Write"};
  const uint32_t mixed = index * 2654435761u;
  return std::string(kPrefixes[mixed % std::size(kPrefixes)]) + kStems[(mixed >> 8) % std::size(kStems)] + "Object" +
         std::to_string(mixed >> 12) + ((mixed & 1) ? "A" : "W");
}

void Fillnames() {
  Destroynametable();
  Createnametable();
  for (uint32_t index = 0; index < kNames; ++index)
    Quickinsertname(kCodestart + index * kNamestep, NAMETYPE_EXPORT, Functionname(index).c_str());
  Mergequicknames();
}

// The Names window's order by name with the name fetched and stripped at every comparison.
int Plainnameorder(const Itemheader* first, const Itemheader* second, int criterion) {
  const auto& a = *reinterpret_cast<const Namelistitem*>(first);
  const auto& b = *reinterpret_cast<const Namelistitem*>(second);
  const auto key = [](const Namelistitem& row) {
    return Namekey(Rowname(row), (row.type & NAMELIST_KINDMASK) == NAMELIST_IMPORT);
  };
  int order = criterion == NAMESORT_NAME ? Compareuppercase(key(a), key(b)) : 0;
  if (order == 0) order = a.address < b.address ? -1 : a.address > b.address ? 1 : 0;
  return order;
}

// A full sort of the table by `criterion`, after one by address.
double Sortseconds(Sorteddata& table, int criterion) {
  return Bestseconds(
      [&] {
        Sortsorteddata(&table, 0);
        Sortsorteddata(&table, criterion);
      },
      kRepeats);
}

void Benchnamesort() {
  Fillnames();
  Module record = Modulerecord(kBase, 0x01000000, "BIGDLL");
  record.codebase = kCodestart;
  record.codesize = 0x00800000;
  Module* module = Fakemodule(record);
  Sorteddata& rows = module->nameswindow.rows;
  Createsorteddata(&rows, "Table of names", sizeof(Namelistitem), 128, Comparenamelistitems, nullptr);
  Fillnamelist(*module);
  const double ours = Sortseconds(rows, NAMESORT_NAME);
  const std::vector<int32_t> ourorder(rows.order, rows.order + rows.count);
  rows.sortcallback = Plainnameorder;
  const double plain = Sortseconds(rows, NAMESORT_NAME);
  if (!std::equal(ourorder.begin(), ourorder.end(), rows.order)) std::fprintf(stderr, "names-sort: orders differ\n");
  std::fprintf(stderr, "names-sort: %d rows by name in %.3f s (plain %.3f s)\n", rows.count, ours, plain);
  Reportratio("names-sort", plain / ours);
  Destroysorteddata(&rows);
}

// The order of intermodular calls by destination with each destination decoded at every comparison.
int Plaincallorder(const Itemheader* first, const Itemheader* second, int criterion) {
  const auto* a = reinterpret_cast<const Reference*>(first);
  const auto* b = reinterpret_cast<const Reference*>(second);
  if (criterion == kBydestination && a->destination != b->destination) {
    const std::string left = Destinationsymbol(a->destination);
    const std::string right = Destinationsymbol(b->destination);
    if (const int order = Comparenocase(Functionkey(left), Functionkey(right))) return order;
  }
  return a->address < b->address ? -1 : a->address > b->address ? 1 : 0;
}

void Benchcallsort() {
  Fillnames();
  gReferencemode = REFMODE_CALLS;
  constexpr int kCalls = 50000;
  constexpr uint32_t kDestinations = 5000;  // the named functions that the calls go to
  constexpr uint32_t kCallsite = 0x00401000, kCallsize = 6;
  Sorteddata calls{};
  Createsorteddata(&calls, "Table of references", sizeof(Reference), 1024, Comparereferences, nullptr);
  std::minstd_rand random(5);
  for (int call = 0; call < kCalls; ++call) {
    const uint32_t destination = kCodestart + static_cast<uint32_t>(random() % kDestinations) * kNamestep;
    const Reference entry{kCallsite + static_cast<uint32_t>(call) * kCallsize, 1, REFTYPE_FOUND, destination};
    Addsorteddata(&calls, &entry);
  }
  const double ours = Sortseconds(calls, kBydestination);
  const std::vector<int32_t> ourorder(calls.order, calls.order + calls.count);
  calls.sortcallback = Plaincallorder;
  const double plain = Sortseconds(calls, kBydestination);
  if (!std::equal(ourorder.begin(), ourorder.end(), calls.order)) std::fprintf(stderr, "calls-sort: orders differ\n");
  std::fprintf(stderr, "calls-sort: %d calls by destination in %.3f s (plain %.3f s)\n", calls.count, ours, plain);
  Reportratio("calls-sort", plain / ours);
  Destroysorteddata(&calls);
}

// The walker's caches as a list searched from its newest entry.
struct Plainlist {
  struct Entry {
    uint32_t key;
    int value;
  };
  std::vector<Entry> entries;

  const Entry* Find(uint32_t key) {
    const auto found = std::find_if(entries.begin(), entries.end(), [key](const Entry& e) { return e.key == key; });
    if (found == entries.end()) return nullptr;
    std::rotate(entries.begin(), found, found + 1);
    return &entries.front();
  }
  void Add(uint32_t key, int value) {
    if (entries.size() >= SIMULATION_CACHE) entries.pop_back();
    entries.insert(entries.begin(), {key, value});
  }
};

// A session's walks over a full cache: each asks for return addresses that are mostly cached, some not yet.
void Benchcaches() {
  constexpr int kLookups = 400000;
  constexpr uint32_t kReturns = 3000;  // the return addresses asked for, more than the cache holds
  constexpr uint32_t kCode = 0x00401000, kReturnstep = 32;
  std::vector<uint32_t> asked;
  std::minstd_rand random(9);
  for (int i = 0; i < kLookups; ++i) asked.push_back(kCode + static_cast<uint32_t>(random() % kReturns) * kReturnstep);
  long plainhits = 0, ourhits = 0;
  const double plain = Bestseconds(
      [&] {
        Plainlist list;
        for (const uint32_t key : asked) {
          if (list.Find(key)) {
            ++plainhits;
          } else {
            list.Add(key, 1);
          }
        }
      },
      kRepeats);
  const double ours = Bestseconds(
      [&] {
        Recentcache<uint32_t, int> cache(SIMULATION_CACHE);
        for (const uint32_t key : asked) {
          if (cache.Find(key)) {
            ++ourhits;
          } else {
            cache.Add(key, 1);
          }
        }
      },
      kRepeats);
  if (plainhits != ourhits) std::fprintf(stderr, "callstack-caches: hits differ\n");
  std::fprintf(stderr, "callstack-caches: %zu look-ups in %.3f s (plain %.3f s)\n", asked.size(), ours, plain);
  Reportratio("callstack-caches", plain / ours);
}

}  // namespace

int main() {
  Fakereset();
  Benchnamesort();
  Benchcallsort();
  Benchcaches();
  Destroynametable();
  return 0;
}
