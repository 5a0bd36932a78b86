// The caches of the call-stack walker answer as one list of entries, most recently used first, searched from the
// front, with the oldest dropped when a full list takes another.
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "analysis/callstack/simulation.h"
#include "tests/unit/check.h"

namespace {

struct Entry {
  uint32_t key;
  uint32_t low;
  uint32_t high;
  int serial;
};

// The list that the cache must agree with.
struct Plainlist {
  size_t capacity;
  std::vector<Entry> entries;

  template <typename Match>
  const Entry* Find(uint32_t key, Match match) {
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.key == key && match(e); });
    if (found == entries.end()) return nullptr;
    std::rotate(entries.begin(), found, found + 1);
    return &entries.front();
  }
  void Add(const Entry& entry) {
    if (entries.size() >= capacity) entries.pop_back();
    entries.insert(entries.begin(), entry);
  }
};

}  // namespace

TEST_CASE("the walker's caches find, renew and drop entries as a most-recent-first list does") {
  for (const size_t capacity : {size_t{1}, size_t{7}, size_t{64}}) {
    CAPTURE(capacity);
    Recentcache<uint32_t, Entry> cache(capacity);
    Plainlist plain{capacity, {}};
    std::minstd_rand random(static_cast<uint32_t>(capacity));
    // Few keys, so that a key holds several entries and its chain is renewed and cut from the middle.
    for (int step = 0; step < 20000; ++step) {
      const auto key = static_cast<uint32_t>(random() % 12);
      const auto probe = static_cast<uint32_t>(random() % 100);
      const auto match = [probe](const Entry& e) { return probe >= e.low && probe <= e.high; };
      if (random() % 3 == 0) {
        const auto low = static_cast<uint32_t>(random() % 100);
        const Entry entry{key, low, low + static_cast<uint32_t>(random() % 30), step};
        cache.Add(key, entry);
        plain.Add(entry);
      } else {
        const Entry* ours = cache.Find(key, match);
        const Entry* theirs = plain.Find(key, match);
        REQUIRE((ours == nullptr) == (theirs == nullptr));
        if (ours) CHECK(ours->serial == theirs->serial);
      }
      REQUIRE(cache.Size() == plain.entries.size());
    }
    cache.Clear();
    CHECK(cache.Size() == 0);
    CHECK(cache.Find(0) == nullptr);
  }
}
