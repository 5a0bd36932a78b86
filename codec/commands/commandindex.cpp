#include "codec/commands/commandindex.h"

#include <array>

#include "codec/commands/commandtable.h"

namespace {

// Buckets 0-255 hold the rows for a first byte other than 0F; 256-511 those for 0F and a second byte.
constexpr int kTwobytebuckets = 256;
constexpr int kBuckets = 256 + kTwobytebuckets;
constexpr uint8_t kTwobyteescape = 0x0F;

bool Bytematches(uint32_t mask, uint32_t code, int shift, uint32_t value) {
  return ((value ^ (code >> shift)) & (mask >> shift) & 0xFF) == 0;
}

struct Commandindex {
  std::array<uint16_t, kBuckets + 1> start{};
  std::array<uint16_t, 8192> rows{};
};

Commandindex Buildindex() {
  Commandindex index;
  std::array<uint16_t, kBuckets> count{};
  // Two passes over the same loops: count the rows of each bucket, then place them in table order.
  for (int pass = 0; pass < 2; pass++) {
    std::array<uint16_t, kBuckets> next{};
    if (pass == 1) {
      for (int bucket = 0; bucket < kBuckets; bucket++) {
        index.start[bucket + 1] = static_cast<uint16_t>(index.start[bucket] + count[bucket]);
        next[bucket] = index.start[bucket];
      }
    }
    for (int row = 0; row < kCommandrows; row++) {
      const Opcodeentry& entry = gCommandtable[row];
      for (uint32_t first = 0; first < 256; first++) {
        if (!Bytematches(entry.mask, entry.code, 0, first)) continue;
        if (first != kTwobyteescape) {
          if (pass == 0) count[first]++;
          else index.rows[next[first]++] = static_cast<uint16_t>(row);
          continue;
        }
        for (uint32_t second = 0; second < 256; second++) {
          if (!Bytematches(entry.mask, entry.code, 8, second)) continue;
          const int bucket = 256 + static_cast<int>(second);
          if (pass == 0) count[bucket]++;
          else index.rows[next[bucket]++] = static_cast<uint16_t>(row);
        }
      }
    }
  }
  return index;
}

const Commandindex& Index() {
  static const Commandindex index = Buildindex();
  return index;
}

}  // namespace

std::span<const uint16_t> Candidaterows(uint32_t matchword) {
  const Commandindex& index = Index();
  const uint32_t first = matchword & 0xFF;
  const uint32_t bucket = first == kTwobyteescape ? 256 + ((matchword >> 8) & 0xFF) : first;
  return {index.rows.data() + index.start[bucket], static_cast<size_t>(index.start[bucket + 1] - index.start[bucket])};
}
