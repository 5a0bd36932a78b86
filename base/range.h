// A run of 32-bit addresses or offsets. No test here wraps around, whatever the operands.
#pragma once

#include <algorithm>
#include <cstdint>

struct Range {
  uint32_t base = 0;
  uint32_t size = 0;

  // The first address past the range; wider than an address, as the range may reach the top of memory.
  constexpr uint64_t end() const { return uint64_t{base} + size; }
  constexpr bool empty() const { return size == 0; }
  constexpr bool contains(uint32_t address) const { return address >= base && address < end(); }
  constexpr bool contains(Range inner) const { return inner.base >= base && inner.end() <= end(); }
  constexpr bool overlaps(Range other) const { return !intersection(other).empty(); }

  constexpr Range intersection(Range other) const {
    const uint32_t first = std::max(base, other.base);
    const uint64_t last = std::min(end(), other.end());
    return {first, last > first ? static_cast<uint32_t>(last - first) : 0};
  }

  constexpr bool operator==(const Range&) const = default;
};

// How far `done` is through `total`, in thousandths.
constexpr int Permille(uint64_t done, uint64_t total) {
  return total == 0 ? 1000 : static_cast<int>(std::min(done, total) * 1000 / total);
}
