#include "analysis/names/typeindex.h"

#include <algorithm>
#include <cstring>

#include "analysis/names/store.h"

namespace {

struct Typeindex {
  bool valid = false;
  Buffer<uint32_t> addresses;  // its size is the capacity
  int32_t count = 0;

  uint32_t* begin() { return addresses.data(); }
  uint32_t* end() { return addresses.data() + count; }
};

// Every type that the program stores lies below 0x100; other types are walked by reading the entries.
constexpr int kIndexedtypes = 0x100;
Typeindex gTypeindexes[kIndexedtypes];

Typeindex* Indexof(int type) {
  if (type <= NAMETYPE_NONE || type >= kIndexedtypes || type == NAMETYPE_ANY) return nullptr;
  return &gTypeindexes[type];
}

void Drop(Typeindex& index) {
  index.valid = false;
  index.addresses = {};
  index.count = 0;
}

bool Build(Typeindex& index, int type) {
  int32_t count = 0;
  for (int32_t position = 0; position < gNames.count; ++position) count += gNames.entries[position].type == type;
  Buffer<uint32_t> addresses(uint64_t(count) + 64);
  if (!addresses) return false;
  index.addresses = std::move(addresses);
  index.count = 0;
  for (int32_t position = 0; position < gNames.count; ++position) {
    if (gNames.entries[position].type == type) index.addresses[index.count++] = gNames.entries[position].address;
  }
  index.valid = true;
  return true;
}

int32_t Scanfortype(int32_t position, int type) {
  while (position < gNames.count && gNames.entries[position].type != type) ++position;
  return position;
}

// Removes the addresses in [start, end); the end may be the top of memory.
void Erase(Typeindex& index, uint32_t start, uint64_t end) {
  uint32_t* const first = std::lower_bound(index.begin(), index.end(), start);
  uint32_t* const last =
      end > UINT32_MAX ? index.end() : std::lower_bound(first, index.end(), static_cast<uint32_t>(end));
  std::memmove(first, last, (index.end() - last) * sizeof(uint32_t));
  index.count -= static_cast<int32_t>(last - first);
}

}  // namespace

void Resettypeindexes() {
  for (Typeindex& index : gTypeindexes) Drop(index);
}

void Invalidatetypeindex(int type) {
  if (Typeindex* index = Indexof(type)) Drop(*index);
}

void Typeindexadd(uint32_t address, int type) {
  Typeindex* const index = Indexof(type);
  if (!index || !index->valid) return;
  if (index->count == static_cast<int32_t>(index->addresses.size()) &&
      !index->addresses.resize(uint64_t{index->addresses.size()} * 2)) {
    Drop(*index);
    return;
  }
  uint32_t* const place = std::lower_bound(index->begin(), index->end(), address);
  std::memmove(place + 1, place, (index->end() - place) * sizeof(uint32_t));
  *place = address;
  ++index->count;
}

void Typeindexremove(uint32_t address, int type) {
  Typeindex* const index = Indexof(type);
  if (index && index->valid) Erase(*index, address, uint64_t{address} + 1);
}

void Typeindexremoverange(uint32_t start, uint32_t end, int type) {
  if (end <= start) return;
  if (type != NAMETYPE_ANY) {
    Typeindex* const index = Indexof(type);
    if (index && index->valid) Erase(*index, start, end);
    return;
  }
  for (Typeindex& index : gTypeindexes) {
    if (index.valid) Erase(index, start, end);
  }
}

int32_t Findnextoftype(int32_t position, int type) {
  if (position >= gNames.count) return gNames.count;
  Typeindex* const index = Indexof(type);
  if (!index || (!index->valid && !Build(*index, type))) return Scanfortype(position, type);

  // The entry at `position` may stand at an address that has a name of this type before it; that one is passed.
  const uint32_t from = gNames.entries[position].address;
  for (uint32_t* next = std::lower_bound(index->begin(), index->end(), from); next != index->end(); ++next) {
    const int32_t found = Findnameposition(*next, type);
    if (!Isnameat(found, *next, type)) {
      Drop(*index);  // out of step with the entries: never expected, but the entries decide
      return Scanfortype(position, type);
    }
    if (found >= position) return found;
  }
  return gNames.count;
}
