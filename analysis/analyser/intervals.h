// Sets of selector values that can still reach a point of a switch: at most 8 sorted, disjoint, inclusive unsigned
// intervals.
#pragma once

#include <cstdint>

struct Intervalset {
  static constexpr int kMaximum = 8;
  uint32_t lows[kMaximum] = {0};
  uint32_t highs[kMaximum] = {0xFFFFFFFFu};
  int count = 1;
};

// Removes [low, high] (nothing when low > high). A removal that would need a ninth interval leaves the set as it
// was.
void Removeinterval(Intervalset& set, uint32_t low, uint32_t high);
// Unsigned order; when high < low the range wraps: [0, high] and [low, 0xFFFFFFFF] go.
void Removeunsignedrange(Intervalset& set, uint32_t low, uint32_t high);
// Signed order; a range that wraps in signed order goes in two pieces.
void Removesignedrange(Intervalset& set, uint32_t low, uint32_t high);
// The number of values in the set: 0 for none, -1 for all 2^32 of them.
int64_t Countintervalvalues(const Intervalset& set);
