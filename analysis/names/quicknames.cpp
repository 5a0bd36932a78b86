// The quick-name buffer: bulk writers append here unsorted, and one merge takes everything into the table.

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

#include "analysis/names/names.h"
#include "analysis/names/nametable.h"
#include "analysis/names/store.h"

namespace {

uint32_t Hashkey(uint32_t address, int type) {
  uint32_t hash = address * 0x9E3779B1u ^ static_cast<uint32_t>(type) * 0x85EBCA77u;
  hash ^= hash >> 15;
  hash *= 0x2C1B3C6Du;
  return hash ^ (hash >> 12);
}

// The slot that holds the newest quick name of the key, or the free slot where it would go.
int32_t& Quickslot(uint32_t address, int type) {
  const uint32_t mask = static_cast<uint32_t>(gNames.quickslots.size()) - 1;
  for (uint32_t slot = Hashkey(address, type) & mask;; slot = (slot + 1) & mask) {
    int32_t& held = gNames.quickslots[slot];
    if (held == 0) return held;
    const Nameentry& entry = gNames.quick[held - 1];
    if (entry.address == address && entry.type == type) return held;
  }
}

// Gives the buffer room for `capacity` names, with a hash at most half full.
bool Resizequick(uint64_t capacity) {
  Buffer<int32_t> slots(std::bit_ceil(capacity * 2));
  if (!slots || !gNames.quick.resize(capacity)) return false;
  gNames.quickslots = std::move(slots);
  for (int32_t index = 0; index < gNames.quickcount; ++index) {
    Quickslot(gNames.quick[index].address, gNames.quick[index].type) = index + 1;
  }
  return true;
}

void Freequick() {
  gNames.quick = {};
  gNames.quickslots = {};
  gNames.quickcount = 0;
  gNames.quickhighest = 0;
}

bool Haspoolroom() { return gNames.used + NAMES_TEXTROOM < gNames.pool.size(); }

// An ascending stretch of the quick buffer, read from `position` up to `end`.
struct Run {
  int32_t position;
  int32_t end;
};

// Cuts the quick names into their ascending runs; with more than NAMES_MAXRUNS of them the buffer is sorted into one.
// Sorting by text offset among equal keys keeps the order of insertion, which decides between them.
int Cutintoruns(std::span<Nameentry> quick, Run (&runs)[NAMES_MAXRUNS]) {
  int count = 0;
  for (int32_t position = 0; position < static_cast<int32_t>(quick.size());) {
    if (count == NAMES_MAXRUNS) {
      std::sort(quick.begin(), quick.end(), [](const Nameentry& left, const Nameentry& right) {
        if (const int order = Comparenameentries(&left, &right)) return order < 0;
        return left.textoffset < right.textoffset;
      });
      runs[0] = {0, static_cast<int32_t>(quick.size())};
      return 1;
    }
    const int32_t start = position++;
    while (position < static_cast<int32_t>(quick.size()) &&
           Comparenameentries(&quick[position - 1], &quick[position]) <= 0) {
      ++position;
    }
    runs[count++] = {start, position};
  }
  return count;
}

bool Beginswithhash(const Nameentry& entry) { return Textat(entry.textoffset).starts_with('#'); }

// Two names with one key follow each other in the output: which one stays.
bool Replaceslast(const Nameentry& candidate, const Nameentry& last, int mode) {
  if (mode == NAMEMERGE_PREFERNAMED && Beginswithhash(last)) return true;
  if (mode == NAMEMERGE_PREFERNAMED && Beginswithhash(candidate)) return false;
  return candidate.textoffset > last.textoffset;
}

// Merges the runs into the entries. The entries below the lowest quick address stay where they are; the rest of the
// table moves to the top of the array, from where the merge reads it while writing from the bottom, never reaching
// what it has yet to read.
void Mergeruns(std::span<Nameentry> quick, std::span<Run> runs, int mode) {
  uint32_t lowest = UINT32_MAX;
  for (const Run& run : runs) lowest = std::min(lowest, quick[run.position].address);
  Nameentry* const entries = gNames.entries.data();
  const int32_t capacity = static_cast<int32_t>(gNames.entries.size());
  const int32_t kept = Findnameindex(lowest);
  const int32_t rest = gNames.count - kept;
  int32_t next = capacity - rest;  // the table's next unread entry
  std::memmove(entries + next, entries + kept, rest * sizeof(Nameentry));

  constexpr int kFromtable = -1;
  constexpr int kNothing = -2;
  int32_t output = kept;
  for (;;) {
    int source = next < capacity ? kFromtable : kNothing;
    Nameentry candidate = source == kFromtable ? entries[next] : Nameentry{};
    bool runsleft = false;
    for (int run = 0; run < static_cast<int>(runs.size()); ++run) {
      if (runs[run].position == runs[run].end) continue;
      runsleft = true;
      const Nameentry& entry = quick[runs[run].position];
      const int order = source == kNothing ? -1 : Comparenameentries(&entry, &candidate);
      if (order == 0) {
        // A later run replaces what it equals, whether that came from the table or an earlier run.
        if (source == kFromtable) {
          ++next;
        } else {
          ++runs[source].position;
        }
        ++gNames.deadtexts;
      }
      if (order <= 0) {
        candidate = entry;
        source = run;
      }
    }
    if (!runsleft) break;

    if (output > 0 && Comparenameentries(&entries[output - 1], &candidate) == 0) {
      if (Replaceslast(candidate, entries[output - 1], mode)) entries[output - 1] = candidate;
      ++gNames.deadtexts;
    } else {
      entries[output++] = candidate;
    }
    if (source == kFromtable) {
      ++next;
    } else {
      ++runs[source].position;
    }
  }
  std::memmove(entries + output, entries + next, (capacity - next) * sizeof(Nameentry));
  gNames.count = output + (capacity - next);
}

// Tells the lookup indexes which types the merge brought, once each.
void Reportmergedtypes(std::span<const Nameentry> quick) {
  bool seen[0x100] = {};
  for (const Nameentry& entry : quick) {
    const bool small = entry.type >= 0 && entry.type < 0x100;
    if (small && seen[entry.type]) continue;
    if (small) seen[entry.type] = true;
    Namesmerged(entry.type);
  }
}

}  // namespace

int Quickinsertname(uint32_t address, int type, const char* text) {
  if (!Isvalidname(address, type) || !text) return -1;
  if (!*text) return 0;
  if (gNames.quick.empty() && !Resizequick(NAMES_INITIALQUICK)) return Insertname(address, type, text);
  const int32_t capacity = static_cast<int32_t>(gNames.quick.size());
  if (gNames.quickcount == capacity && capacity < NAMES_QUICKGROWTHLIMIT) (void)Resizequick(uint64_t(capacity) * 2);
  if (!Haspoolroom()) (void)Doublepool();
  if (gNames.quickcount == static_cast<int32_t>(gNames.quick.size()) || !Haspoolroom()) {
    return Insertname(address, type, text);
  }

  char demangled[TEXTLEN];
  const std::string_view stored = Demangledform(text, type, demangled);
  const int32_t index = gNames.quickcount++;
  gNames.quick[index] = {address, Appendtext(stored), type};
  gNames.quickhighest = std::max(gNames.quickhighest, address);
  Quickslot(address, type) = index + 1;
  return 0;
}

void Mergequicknamesex(int mode) {
  if (gNames.quickcount == 0) return;
  const std::span<Nameentry> quick(gNames.quick.data(), gNames.quickcount);
  Reportmergedtypes(quick);
  const uint64_t needed = uint64_t(gNames.count) + quick.size() + NAMES_ROOMAFTERMERGE;
  if (needed <= gNames.entries.size() || gNames.entries.resize(needed)) {
    Run runs[NAMES_MAXRUNS];
    const int count = Cutintoruns(quick, runs);
    Mergeruns(quick, std::span(runs, count), mode);
  } else {
    // Without room for the merge, one by one; a later name replaces an earlier one of its key.
    for (int32_t index = 0; index < gNames.quickcount; ++index) {
      const Nameentry entry = gNames.quick[index];
      char text[TEXTLEN];
      Copystoredtext(entry.textoffset, text);
      (void)Storename(entry.address, entry.type, text);
    }
  }
  Freequick();
}

void Mergequicknames(void) { Mergequicknamesex(NAMEMERGE_PLAIN); }

void Discardquicknames(void) { Freequick(); }

int Findquickname(uint32_t address, int type, char* name) {
  Clearwalk();
  if (name) name[0] = '\0';
  if (!Isvalidname(address, type)) return 0;
  const bool mightbequick = address <= gNames.quickhighest;
  if (mightbequick && gNames.quickcount > NAMES_QUICKLOOKUPLIMIT) Mergequicknamesex(NAMEMERGE_PLAIN);
  if (mightbequick && gNames.quickcount > 0) {
    if (const int32_t held = Quickslot(address, type)) return Copystoredtext(gNames.quick[held - 1].textoffset, name);
  }
  const int32_t position = Findnameposition(address, type);
  if (!Isnameat(position, address, type)) return 0;
  return Copystoredtext(gNames.entries[position].textoffset, name);
}
