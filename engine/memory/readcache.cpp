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

const Stillwindow::Window* Stillwindow::holding(Range range) const {
  for (const Window& window : windows_)
    if (!window.range.empty() && window.range.contains(range)) return &window;
  return nullptr;
}

void Stillwindow::remember(uint32_t base, std::span<const uint8_t> bytes) {
  if (!enabled_ || bytes.empty() || bytes.size() > kSize) return;
  Window& window = windows_[older_];
  std::memcpy(window.bytes, bytes.data(), bytes.size());
  window.range = {base, static_cast<uint32_t>(bytes.size())};
  older_ = 1 - older_;
}

bool Stillwindow::serve(void* buffer, Range range) const {
  if (!enabled_ || range.empty()) return false;
  const Window* window = holding(range);
  if (!window) return false;
  std::memcpy(buffer, window->bytes + (range.base - window->range.base), range.size);
  return true;
}

void Stillwindow::written(uint32_t base, std::span<const uint8_t> bytes) {
  for (Window& window : windows_) {
    const Range common = window.range.intersection({base, static_cast<uint32_t>(bytes.size())});
    if (common.empty()) continue;
    std::memcpy(window.bytes + (common.base - window.range.base), bytes.data() + (common.base - base), common.size);
  }
}

void Stillwindow::disablekeeping(Range code, Range image, Range field) {
  enabled_ = false;
  int kept = 0;
  for (int i = 0; i < static_cast<int>(windows_.size()); i++) {
    Range& range = windows_[i].range;
    const bool holdscode = !code.empty() && range.contains(code) && image.contains(range);
    const bool fromfield = !field.empty() && range.base == field.base && range.contains(field);
    if (holdscode || fromfield) {
      kept++;
      older_ = 1 - i;  // the next read replaces the other window
    } else {
      range = {};
    }
  }
  if (kept != 1) older_ = 0;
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
