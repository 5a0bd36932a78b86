#include "engine/memory/readcache.h"

#include <algorithm>
#include <cstring>

bool Lentcopy::serve(void* buffer, Range range) const {
  if (!copy_ || !range_.contains(range)) return false;
  std::memcpy(buffer, copy_ + (range.base - range_.base), range.size);
  return true;
}

bool Smallreadcache::create() {
  if (!entries_) entries_ = Buffer<Entry>(kCapacity);
  clear();
  return exists();
}

void Smallreadcache::destroy() {
  entries_ = Buffer<Entry>();
  clear();
}

void Smallreadcache::clear() {
  slots_.fill(kFree);
  count_ = 0;
}

int Smallreadcache::slotof(uint32_t address) const {
  // Fibonacci hashing spreads the many addresses that share their low bits.
  int slot = static_cast<int>((address * 2654435769u) >> 21) % kSlots;
  while (slots_[slot] != kFree && entries_[slots_[slot]].address != address) slot = (slot + 1) % kSlots;
  return slot;
}

bool Smallreadcache::serve(void* buffer, uint32_t address, uint32_t size) const {
  if (!exists() || size > MEMORY_COMMANDSIZE) return false;
  const int16_t index = slots_[slotof(address)];
  if (index == kFree || entries_[index].length < size) return false;
  std::memcpy(buffer, entries_[index].bytes, size);
  return true;
}

void Smallreadcache::add(uint32_t address, std::span<const uint8_t> bytes) {
  if (!exists() || bytes.empty() || bytes.size() > MEMORY_COMMANDSIZE) return;
  const int slot = slotof(address);
  int16_t index = slots_[slot];
  if (index == kFree) {
    if (count_ >= kCapacity) return;
    index = static_cast<int16_t>(count_++);
    slots_[slot] = index;
  } else if (entries_[index].length >= bytes.size()) {
    return;  // the entry already serves every read that this one would
  }
  Entry& entry = entries_[index];
  entry.address = address;
  entry.length = static_cast<uint32_t>(bytes.size());
  std::memcpy(entry.bytes, bytes.data(), bytes.size());
}

Range Stillwindow::widened(Range range) {
  const uint64_t pageend = (uint64_t{range.base} / MEMORY_PAGESIZE + 1) * MEMORY_PAGESIZE;
  const uint64_t end = std::max(range.end(), std::min<uint64_t>(pageend, uint64_t{range.base} + kSize));
  return {range.base, static_cast<uint32_t>(end - range.base)};
}

void Stillwindow::remember(uint32_t base, std::span<const uint8_t> bytes) {
  if (!enabled_ || bytes.empty() || bytes.size() > kSize) return;
  std::memcpy(bytes_, bytes.data(), bytes.size());
  range_ = {base, static_cast<uint32_t>(bytes.size())};
}

bool Stillwindow::serve(void* buffer, Range range) const {
  if (!enabled_ || range.empty() || !range_.contains(range)) return false;
  std::memcpy(buffer, bytes_ + (range.base - range_.base), range.size);
  return true;
}

void Stillwindow::written(uint32_t base, std::span<const uint8_t> bytes) {
  const Range common = range_.intersection({base, static_cast<uint32_t>(bytes.size())});
  if (common.empty()) return;
  std::memcpy(bytes_ + (common.base - range_.base), bytes.data() + (common.base - base), common.size);
}

std::array<uint32_t, 2> Commandreadlengths(uint32_t address) {
  const uint32_t topage = MEMORY_PAGESIZE - address % MEMORY_PAGESIZE;
  const uint64_t totop = (uint64_t{1} << 32) - address;
  const uint32_t whole = static_cast<uint32_t>(std::min<uint64_t>(MEMORY_COMMANDSIZE, totop));
  return {whole, topage < whole ? topage : 0};
}

std::optional<Range> Memoryrange(uint32_t address, uint32_t size) {
  const Range range{address, size};
  if (range.empty() || range.end() > (uint64_t{1} << 32)) return std::nullopt;
  return range;
}
