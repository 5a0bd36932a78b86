#include "analysis/analyser/intervals.h"

#include <limits>

namespace {

constexpr uint32_t kHighest = std::numeric_limits<uint32_t>::max();
constexpr uint32_t kLowestsigned = static_cast<uint32_t>(std::numeric_limits<int32_t>::min());
constexpr uint32_t kHighestsigned = std::numeric_limits<int32_t>::max();
constexpr uint64_t kDwordvalues = uint64_t{kHighest} + 1;

}  // namespace

void Removeinterval(Intervalset& set, uint32_t low, uint32_t high) {
  if (low > high) return;
  Intervalset result;
  result.count = 0;
  auto add = [&](uint32_t from, uint32_t to) {
    if (result.count == Intervalset::kMaximum) return false;
    result.lows[result.count] = from;
    result.highs[result.count++] = to;
    return true;
  };
  for (int k = 0; k < set.count; ++k) {
    const uint32_t from = set.lows[k], to = set.highs[k];
    if (to < low || from > high) {
      if (!add(from, to)) return;
      continue;
    }
    if (from < low && !add(from, low - 1)) return;
    if (to > high && !add(high + 1, to)) return;
  }
  set = result;
}

void Removeunsignedrange(Intervalset& set, uint32_t low, uint32_t high) {
  if (high < low) {
    Removeinterval(set, 0, high);
    Removeinterval(set, low, kHighest);
  } else {
    Removeinterval(set, low, high);
  }
}

void Removesignedrange(Intervalset& set, uint32_t low, uint32_t high) {
  const int32_t signedlow = static_cast<int32_t>(low), signedhigh = static_cast<int32_t>(high);
  if (signedhigh < signedlow) {
    Removesignedrange(set, kLowestsigned, high);
    Removesignedrange(set, low, kHighestsigned);
  } else if (signedlow < 0 && signedhigh >= 0) {
    Removeinterval(set, low, kHighest);
    Removeinterval(set, 0, high);
  } else {
    Removeinterval(set, low, high);
  }
}

int64_t Countintervalvalues(const Intervalset& set) {
  uint64_t total = 0;
  for (int k = 0; k < set.count; ++k) total += uint64_t{set.highs[k]} - set.lows[k] + 1;
  return total >= kDwordvalues ? -1 : static_cast<int64_t>(total);
}
