// What the call-stack walker keeps of its code simulations between calls: the two caches, most recently used first.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// A list of at most `capacity` entries, the most recently used first; adding drops the oldest.
template <typename Entry>
class Recentlist {
 public:
  explicit Recentlist(size_t capacity) : capacity_(capacity) {}

  template <typename Match>
  const Entry* Find(Match match) {
    const auto found = std::find_if(entries_.begin(), entries_.end(), match);
    if (found == entries_.end()) return nullptr;
    std::rotate(entries_.begin(), found, found + 1);
    return &entries_.front();
  }
  void Add(const Entry& entry) {
    if (entries_.size() >= capacity_) entries_.pop_back();
    entries_.insert(entries_.begin(), entry);
  }
  void Clear() { entries_.clear(); }
  size_t Size() const { return entries_.size(); }

 private:
  size_t capacity_;
  std::vector<Entry> entries_;
};

enum { SIMULATION_CACHE = 2048 };
