// Keys that a sort callback derives from items at a cost, such as a name looked up or an address decoded: made once
// per item for the length of one sort of a table, instead of twice at every comparison.
//
//   Sortkeys<std::string> gDestinationkeys;
//   int Compare(const Itemheader* a, const Itemheader* b, int criterion) {
//     return gDestinationkeys.Compare(a, b, Destinationkey);
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/sorteddata/sorteddata.h"
#include "karveth/sorteddata.h"

// Orders two keys as strcmp orders texts, by their own operator<: texts compare as their bytes.
struct Keyorder {
  template <typename Key>
  int operator()(const Key& first, const Key& second) const {
    return (second < first) - (first < second);
  }
};

template <typename Key>
class Sortkeys {
 public:
  // Orders two items by their keys: `make` gives an item's key, `compare` orders two keys as strcmp does. While the
  // table that holds both items is being sorted, an item's key is made at its first comparison and kept until the
  // sort ends; any other call makes both keys afresh.
  template <typename Make, typename Order = Keyorder>
  int Compare(const Itemheader* first, const Itemheader* second, Make make, Order compare = {}) {
    const Sorteddata* table = Sortingtable();
    if (!table || !Holds(*table, first) || !Holds(*table, second)) return compare(make(first), make(second));
    if (table != table_ || table->version != version_ || keys_.size() != static_cast<size_t>(table->count)) {
      table_ = table;
      version_ = table->version;
      keys_.assign(static_cast<size_t>(table->count), std::nullopt);
    }
    return compare(Keyof(*table, first, make), Keyof(*table, second, make));
  }

 private:
  static size_t Index(const Sorteddata& table, const Itemheader* item) {
    return static_cast<size_t>(reinterpret_cast<const uint8_t*>(item) - static_cast<const uint8_t*>(table.items)) /
           static_cast<size_t>(table.itemsize);
  }
  static bool Holds(const Sorteddata& table, const Itemheader* item) {
    const auto* at = reinterpret_cast<const uint8_t*>(item);
    const auto* items = static_cast<const uint8_t*>(table.items);
    if (!items || table.itemsize <= 0 || at < items) return false;
    const size_t offset = static_cast<size_t>(at - items);
    return offset % static_cast<size_t>(table.itemsize) == 0 && Index(table, item) < static_cast<size_t>(table.count);
  }
  template <typename Make>
  const Key& Keyof(const Sorteddata& table, const Itemheader* item, Make& make) {
    std::optional<Key>& key = keys_[Index(table, item)];
    if (!key) key.emplace(make(item));
    return *key;
  }

  const Sorteddata* table_ = nullptr;
  uint32_t version_ = 0;
  std::vector<std::optional<Key>> keys_;
};
