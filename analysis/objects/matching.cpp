#include "analysis/objects/matching.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "analysis/objects/objects.h"
#include "base/bytes.h"
#include "karveth/log.h"

namespace {

constexpr uint32_t kMinsegment = 5;     // shorter segments are never looked for
constexpr uint32_t kEnoughknown = 16;   // known bytes that suffice when not all bytes are known
constexpr uint32_t kMinnonzero = 4;     // known bytes that are not zero
constexpr uint8_t kKnown = 0xFF;
constexpr uint32_t kMinanchor = 4;      // a run of known bytes shorter than this is no better than a plain walk

struct Run {
  uint32_t start = 0;
  uint32_t length = 0;
};

// The longest run of fully known bytes of the pattern.
Run Longestknownrun(const uint8_t* mask, uint32_t length) {
  Run best, current;
  for (uint32_t i = 0; i < length; ++i) {
    if (mask[i] == kKnown) {
      if (current.length == 0) current.start = i;
      if (++current.length > best.length) best = current;
    } else {
      current.length = 0;
    }
  }
  return best;
}

bool Fitsat(const uint8_t* block, const uint8_t* pattern, const uint8_t* mask, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i)
    if (((pattern[i] ^ block[i]) & mask[i]) != 0) return false;
  return true;
}

}  // namespace

int Findmaskedpattern(const uint8_t* block, uint32_t blocksize, const uint8_t* pattern, const uint8_t* mask,
                      uint32_t length, uint32_t step) {
  if (!block || !pattern || !mask || length == 0 || blocksize < length) return -1;
  if (step == 0) step = 1;
  const uint32_t last = blocksize - length;
  const Run anchor = Longestknownrun(mask, length);
  // The searcher skips about a run's length per look, a plain walk one step with an early exit; measured on 4 MB of
  // code, the walk wins once the step reaches a quarter of the run.
  if (anchor.length < kMinanchor || anchor.length <= 4 * step) {
    for (uint64_t offset = 0; offset <= last; offset += step)
      if (Fitsat(block + offset, pattern, mask, length)) return static_cast<int>(offset);
    return -1;
  }
  // Every place of the pattern holds its longest known run, so only the places of that run need a full look.
  const std::boyer_moore_horspool_searcher searcher(pattern + anchor.start, pattern + anchor.start + anchor.length);
  const uint8_t* const end = block + last + anchor.start + anchor.length;
  for (const uint8_t* from = block + anchor.start; from < end;) {
    const uint8_t* hit = std::search(from, end, searcher);
    if (hit == end) break;
    const auto offset = static_cast<uint32_t>(hit - block) - anchor.start;
    if (offset % step == 0 && Fitsat(block + offset, pattern, mask, length)) return static_cast<int>(offset);
    from = hit + 1;
  }
  return -1;
}

Segmentplace Locatesegment(const Scancode& code, const Segmentpattern& segment) {
  Segmentplace place;
  const auto length = static_cast<uint32_t>(segment.bytes.size());
  if (!code.present() || length < kMinsegment || segment.mask.size() < length) return place;
  uint32_t known = 0, nonzero = 0;
  for (uint32_t i = 0; i < length; ++i) {
    if (segment.mask[i] != kKnown) continue;
    ++known;
    if (segment.bytes[i] != 0) ++nonzero;
  }
  if (!(known >= length || known >= kEnoughknown) || nonzero < kMinnonzero) return place;
  place.tried = true;
  const uint32_t step = std::max<uint32_t>(segment.step, 1);
  const int first = Findmaskedpattern(code.bytes, code.size, segment.bytes.data(), segment.mask.data(), length, step);
  if (first < 0) return place;
  place.found = true;
  place.offset = static_cast<uint32_t>(first);
  const uint64_t next = uint64_t{place.offset} + step;
  place.unique = next >= code.size ||
                 Findmaskedpattern(code.bytes + next, static_cast<uint32_t>(code.size - next), segment.bytes.data(),
                                   segment.mask.data(), length, step) < 0;
  return place;
}

void Logsegmentplaces(const Scancode& code, const Segmentpattern& segment, uint32_t firstoffset, const char* header) {
  Addtolist(0, LOGHILITE_HIGHLIGHT, "%s", header);
  const auto length = static_cast<uint32_t>(segment.bytes.size());
  const uint32_t step = std::max<uint32_t>(segment.step, 1);
  uint64_t offset = firstoffset;
  while (true) {
    Addtolist(code.base + static_cast<uint32_t>(offset), LOGHILITE_NORMAL, "  %08X",
              code.base + static_cast<uint32_t>(offset));
    const uint64_t next = offset + step;
    if (next >= code.size) return;
    const int found = Findmaskedpattern(code.bytes + next, static_cast<uint32_t>(code.size - next),
                                        segment.bytes.data(), segment.mask.data(), length, step);
    if (found < 0) return;
    offset = next + static_cast<uint32_t>(found);
  }
}

std::optional<uint32_t> Codedword(const Scancode& code, uint32_t address) {
  if (!code.present() || address < code.base || code.size < 4 || address - code.base > code.size - 4)
    return std::nullopt;
  return Load<uint32_t>(code.bytes + (address - code.base));
}

const char* Plural(int count) { return count % 100 == 1 ? "" : "s"; }
