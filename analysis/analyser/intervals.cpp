#include "analysis/analyser/intervals.h"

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
    Removeinterval(set, low, 0xFFFFFFFFu);
  } else {
    Removeinterval(set, low, high);
  }
}

void Removesignedrange(Intervalset& set, uint32_t low, uint32_t high) {
  const int32_t signedlow = static_cast<int32_t>(low), signedhigh = static_cast<int32_t>(high);
  if (signedhigh < signedlow) {
    Removesignedrange(set, 0x80000000u, high);
    Removesignedrange(set, low, 0x7FFFFFFFu);
  } else if (signedlow < 0 && signedhigh >= 0) {
    Removeinterval(set, low, 0xFFFFFFFFu);
    Removeinterval(set, 0, high);
  } else {
    Removeinterval(set, low, high);
  }
}

int64_t Countintervalvalues(const Intervalset& set) {
  uint64_t total = 0;
  for (int k = 0; k < set.count; ++k) total += uint64_t{set.highs[k]} - set.lows[k] + 1;
  return total >= 0x100000000ull ? -1 : static_cast<int64_t>(total);
}
