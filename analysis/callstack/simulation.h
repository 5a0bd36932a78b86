// What the call-stack walker keeps of its code simulations between calls: the two caches, most recently used first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

// At most `capacity` entries in order of use, each filed under a key that several entries may share; adding drops
// the least recently used. It answers as one list searched from its newest entry would, but a search looks only at
// the entries of its key: those are chained newest first beside the order of use, and a hash finds their chain.
template <typename Key, typename Entry>
class Recentcache {
 public:
  explicit Recentcache(size_t capacity) : capacity_(capacity) {}

  // The most recently used entry of the key that `match` accepts, moved to the front; null when none does.
  template <typename Match>
  const Entry* Find(Key key, Match match) {
    const auto chain = newestofkey_.find(key);
    if (chain == newestofkey_.end()) return nullptr;
    for (int32_t node = chain->second; node != kNone; node = nodes_[node].keyolder) {
      if (!match(nodes_[node].entry)) continue;
      if (node != newest_) {
        Unlink(node);
        Linkfront(node);
      }
      return &nodes_[node].entry;
    }
    return nullptr;
  }
  const Entry* Find(Key key) {
    return Find(key, [](const Entry&) { return true; });
  }
  void Add(Key key, const Entry& entry) {
    if (capacity_ == 0) return;
    int32_t node;
    if (nodes_.size() < capacity_) {
      node = static_cast<int32_t>(nodes_.size());
      nodes_.push_back({key, entry});
    } else {
      node = oldest_;
      Unlink(node);
      nodes_[node].key = key;
      nodes_[node].entry = entry;
    }
    Linkfront(node);
  }
  void Clear() {
    nodes_.clear();
    newestofkey_.clear();
    newest_ = oldest_ = kNone;
  }
  size_t Size() const { return nodes_.size(); }

 private:
  static constexpr int32_t kNone = -1;
  struct Node {
    Key key;
    Entry entry;
    int32_t newer = kNone, older = kNone;        // in the order of use
    int32_t keynewer = kNone, keyolder = kNone;  // among the entries of the same key
  };

  void Unlink(int32_t index) {
    Node& node = nodes_[index];
    (node.newer != kNone ? nodes_[node.newer].older : newest_) = node.older;
    (node.older != kNone ? nodes_[node.older].newer : oldest_) = node.newer;
    if (node.keyolder != kNone) nodes_[node.keyolder].keynewer = node.keynewer;
    if (node.keynewer != kNone)
      nodes_[node.keynewer].keyolder = node.keyolder;
    else if (node.keyolder != kNone)
      newestofkey_[node.key] = node.keyolder;
    else
      newestofkey_.erase(node.key);
  }
  void Linkfront(int32_t index) {
    Node& node = nodes_[index];
    node.newer = kNone;
    node.older = newest_;
    (newest_ != kNone ? nodes_[newest_].newer : oldest_) = index;
    newest_ = index;
    const auto [chain, first] = newestofkey_.try_emplace(node.key, index);
    node.keynewer = kNone;
    node.keyolder = first ? kNone : chain->second;
    if (!first) {
      nodes_[chain->second].keynewer = index;
      chain->second = index;
    }
  }

  size_t capacity_;
  std::vector<Node> nodes_;
  int32_t newest_ = kNone;
  int32_t oldest_ = kNone;
  std::unordered_map<Key, int32_t> newestofkey_;
};

enum { SIMULATION_CACHE = 2048 };
