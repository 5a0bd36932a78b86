#include "karveth/sorteddata.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <span>
#include <vector>

#include "base/bytes.h"
#include "base/scope.h"
#include "base/text.h"
#include "framework/sorteddata/sorteddata.h"
#include "karveth/messages.h"

namespace {

// The program-wide change counter. Every change of any table advances it, so versions of tables compare.
uint32_t gChangecounter = 1;

void Advanceversion(Sorteddata& table) { table.version = ++gChangecounter; }

// The table whose order is being built, for sort callbacks that keep what they derive from its items. A callback
// may sort another table meanwhile, so each sort names its table for its own length only.
const Sorteddata* gSortingtable;

bool Isrownumbered(const Sorteddata& table) { return table.sortcallback == SORT_ROWNUMBERS; }
bool Hasorder(const Sorteddata& table) { return table.order != nullptr && table.sortcallback && !Isrownumbered(table); }
// Tables of small items (such as the log's byte ring) are plain buffers whose items have no header to read.
bool Hasheaders(const Sorteddata& table) { return table.items && table.itemsize >= int{sizeof(Itemheader)}; }

uint8_t* Itemat(const Sorteddata& table, int index) {
  return static_cast<uint8_t*>(table.items) + size_t(index) * size_t(table.itemsize);
}
Itemheader* Headerat(const Sorteddata& table, int index) { return reinterpret_cast<Itemheader*>(Itemat(table, index)); }
// Wider than an address, as an item may reach the top of memory.
uint64_t Endof(const Itemheader& item) { return uint64_t{item.start} + item.size; }

void* Allocatearray(uint64_t count, uint64_t elementsize) {
  const uint64_t bytes = count * elementsize;
  if (count == 0 || bytes / count != elementsize || bytes > SIZE_MAX) return nullptr;
  return std::malloc(size_t(bytes));
}

void Moveitems(Sorteddata& table, int to, int from, int count) {
  if (count > 0) std::memmove(Itemat(table, to), Itemat(table, from), size_t(count) * size_t(table.itemsize));
}

void Destroyitem(const Sorteddata& table, int index) {
  if (table.destroycallback) table.destroycallback(Headerat(table, index));
}

// The index of the item that contains the address, else of the first item that starts after it.
int Findsortedposition(const Sorteddata& table, uint32_t address) {
  int low = 0;
  int high = table.count;
  while (low < high) {
    const int middle = low + (high - low) / 2;
    const Itemheader& item = *Headerat(table, middle);
    if (address < item.start)
      high = middle;
    else if (address < Endof(item))
      return middle;
    else
      low = middle + 1;
  }
  return low;
}

// Bulk fills go in ascending order: an item behind the last one needs no search.
bool Isappended(const Sorteddata& table, uint32_t start) {
  return table.count > 0 && start >= Endof(*Headerat(table, table.count - 1));
}

// The index of the first item that starts exactly at the address, or -1.
int Findstart(const Sorteddata& table, uint32_t start) {
  int low = 0;
  int high = table.count;
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (Headerat(table, middle)->start < start)
      low = middle + 1;
    else
      high = middle;
  }
  return low < table.count && Headerat(table, low)->start == start ? low : -1;
}

// Row-number mode keeps every item's start equal to its index. Renumbers from `first` on, carrying the selection
// with the item that held the selected row, as a full renumbering would.
void Renumberrows(Sorteddata& table, int first) {
  if (table.selectedrow >= 0 && table.selectedrow < first && table.selectedrow < table.count &&
      Headerat(table, table.selectedrow)->start == uint32_t(table.selectedrow))
    table.selectedstart = uint32_t(table.selectedrow);
  bool moved = false;
  for (int index = first; index < table.count; ++index) {
    Itemheader& item = *Headerat(table, index);
    if (!moved && table.selectedrow >= 0 && item.start == uint32_t(table.selectedrow)) {
      table.selectedrow = index;
      table.selectedstart = uint32_t(index);
      moved = true;
    }
    item.start = uint32_t(index);
    item.size = 1;
  }
}

// The display order is kept a permutation of the item indexes through every change, with changed items moved to its
// end, so that sorting again sorts only those and merges them into the rest.

void Orderinserted(Sorteddata& table, int index) {
  if (!Hasorder(table)) return;
  std::span order(table.order, size_t(table.count));
  if (index < table.count)
    for (int32_t& entry : order)
      if (entry >= index) ++entry;
  table.order[table.count] = index;
}

void Orderchanged(Sorteddata& table, int index) {
  if (!Hasorder(table)) return;
  std::span order(table.order, size_t(table.count));
  const auto found = std::find(order.begin(), order.end(), index);
  if (found != order.end()) std::rotate(found, found + 1, order.end());
}

// Drops the entries of the items [first, first+count) and renumbers those behind them.
void Orderremoved(Sorteddata& table, int first, int count) {
  if (!Hasorder(table)) return;
  std::span order(table.order, size_t(table.count));
  int kept = 0;
  for (const int32_t entry : order) {
    if (entry >= first && entry < first + count) continue;
    table.order[kept++] = entry >= first + count ? entry - count : entry;
  }
}

// Drops the entries of removed items: `newindex` maps each old index to its new one, or -1.
void Orderremapped(Sorteddata& table, std::span<const int32_t> newindex) {
  if (!Hasorder(table)) return;
  int kept = 0;
  for (const int32_t entry : std::span(table.order, newindex.size()))
    if (entry >= 0 && size_t(entry) < newindex.size() && newindex[size_t(entry)] >= 0)
      table.order[kept++] = newindex[size_t(entry)];
}

bool Ispermutation(std::span<const int32_t> order) {
  std::vector<bool> seen(order.size());
  for (const int32_t entry : order) {
    if (entry < 0 || size_t(entry) >= order.size() || seen[size_t(entry)]) return false;
    seen[size_t(entry)] = true;
  }
  return true;
}

// Sorts the order array by the callback. When only the criterion stays, the sorted front of the order is kept and
// the rest merged into it.
void Buildorder(Sorteddata& table, int criterion) {
  const Scopedvalue sorting(gSortingtable, &table);
  std::span order(table.order, size_t(table.count));
  const auto before = [&](int32_t first, int32_t second) {
    return table.sortcallback(Headerat(table, first), Headerat(table, second), criterion) < 0;
  };
  if (criterion != table.criterion || !Ispermutation(order)) {
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), before);
    return;
  }
  auto unsorted = std::is_sorted_until(order.begin(), order.end(), before);
  if (unsorted == order.end()) return;
  // A few changed items are placed one by one by binary search; many are sorted and merged.
  const size_t changed = size_t(order.end() - unsorted);
  if (changed * std::bit_width(order.size()) * 4 < order.size()) {
    for (; unsorted != order.end(); ++unsorted)
      std::rotate(std::upper_bound(order.begin(), unsorted, *unsorted, before), unsorted, unsorted + 1);
    return;
  }
  std::sort(unsorted, order.end(), before);
  std::inplace_merge(order.begin(), unsorted, order.end(), before);
}

// Makes room for one more item, doubling both arrays. False when the table cannot grow.
bool Grow(Sorteddata& table) {
  if (table.capacity >= SORTEDDATA_GROWTHLIMIT) return false;
  const int capacity = table.capacity * 2;
  void* items = Allocatearray(uint64_t(capacity), uint64_t(table.itemsize));
  int32_t* order = table.order ? static_cast<int32_t*>(Allocatearray(uint64_t(capacity), sizeof(int32_t))) : nullptr;
  if (!items || (table.order && !order)) {
    std::free(items);
    std::free(order);
    return false;
  }
  std::memcpy(items, table.items, size_t(table.count) * size_t(table.itemsize));
  std::free(table.items);
  table.items = items;
  if (order) {
    std::memcpy(order, table.order, size_t(table.count) * sizeof(int32_t));
    std::free(table.order);
    table.order = order;
  }
  table.capacity = capacity;
  return true;
}

void* Refusefull(Sorteddata& table) {
  if (!table.fullreported) Error("%s is full, some data will be lost!", table.name);
  table.fullreported = 1;
  return nullptr;
}

void* Insertat(Sorteddata& table, int index, const void* item) {
  Moveitems(table, index + 1, index, table.count - index);
  std::memcpy(Itemat(table, index), item, size_t(table.itemsize));
  Orderinserted(table, index);
  ++table.count;
  table.sorted = 0;
  return Itemat(table, index);
}

void* Addrow(Sorteddata& table, const void* item) {
  const int row = int(std::min<uint32_t>(Load<uint32_t>(item), uint32_t(table.count)));
  if (table.count >= table.capacity) return Refusefull(table);
  for (int index = row; index < table.count; ++index) ++Headerat(table, index)->start;
  if (table.selectedrow >= row) {
    ++table.selectedrow;
    ++table.selectedstart;
  }
  void* stored = Insertat(table, row, item);
  static_cast<Itemheader*>(stored)->start = uint32_t(row);
  static_cast<Itemheader*>(stored)->size = 1;
  return stored;
}

// An item that overlaps the stored one at `index`: identical, replacing it, or refused.
void* Addoverlapping(Sorteddata& table, int index, const void* item, const Itemheader& added) {
  Itemheader& stored = *Headerat(table, index);
  if (std::memcmp(&stored, item, size_t(table.itemsize)) == 0) return &stored;
  const bool inside = stored.start <= added.start && Endof(stored) >= Endof(added);
  const bool around = stored.start >= added.start && Endof(stored) <= Endof(added) &&
                      (index + 1 >= table.count || Headerat(table, index + 1)->start >= Endof(added));
  if (!inside && !around) return nullptr;
  Destroyitem(table, index);
  if (table.selectedstart == stored.start) table.selectedstart = added.start;
  std::memcpy(&stored, item, size_t(table.itemsize));
  Orderchanged(table, index);
  table.sorted = 0;
  return &stored;
}

// Forgets the selection when the selected item goes; in row-number mode it passes to the following row.
void Deselect(Sorteddata& table, uint32_t start) {
  if (start != table.selectedstart) return;
  if (Isrownumbered(table))
    ++table.selectedrow;
  else
    table.selectedrow = -1;
}

void Removeitems(Sorteddata& table, int first, int count) {
  for (int index = first; index < first + count; ++index) {
    Deselect(table, Headerat(table, index)->start);
    Destroyitem(table, index);
  }
  Moveitems(table, first, first + count, table.count - first - count);
  Orderremoved(table, first, count);
  table.count -= count;
  table.sorted = 0;
  if (Isrownumbered(table)) {
    Renumberrows(table, first);
    Advanceversion(table);
    table.sorted = 1;
  }
  Advanceversion(table);
}

}  // namespace

int Createsorteddata(Sorteddata* table, const char* name, uint32_t itemsize, int capacity, Sortcallback* sortcallback,
                     Destroycallback* destroycallback) {
  if (!table || int(itemsize) <= 0 || capacity <= 0) return -1;
  Destroysorteddata(table);
  const std::string_view title = Textorempty(name);
  Copytext(table->name, title.empty() ? SORTEDDATA_DEFAULTNAME : title);
  const bool withorder = sortcallback && sortcallback != SORT_ROWNUMBERS;
  table->items = Allocatearray(uint64_t(capacity), itemsize);
  table->order = withorder ? static_cast<int32_t*>(Allocatearray(uint64_t(capacity), sizeof(int32_t))) : nullptr;
  if (!table->items || (withorder && !table->order)) {
    std::free(table->items);
    std::free(table->order);
    table->items = nullptr;
    table->order = nullptr;
    table->sortcallback = nullptr;
    return -1;
  }
  table->count = 0;
  table->capacity = capacity;
  table->selectedrow = -1;
  table->itemsize = int(itemsize);
  table->sortcallback = sortcallback;
  table->destroycallback = destroycallback;
  table->criterion = 0;
  table->sorted = 1;
  table->fullreported = 0;
  return 0;
}

void Destroysorteddata(Sorteddata* table) {
  if (!table) return;
  Advanceversion(*table);
  if (table->items && table->destroycallback)
    for (int index = 0; index < table->count; ++index) Destroyitem(*table, index);
  std::free(table->items);
  std::free(table->order);
  table->items = nullptr;
  table->order = nullptr;
  table->capacity = 0;
  table->count = 0;
  table->sortcallback = nullptr;
  table->fullreported = 0;
}

void* Addsorteddata(Sorteddata* table, const void* item) {
  if (!table || !Hasheaders(*table) || !item) return nullptr;
  Advanceversion(*table);
  // An item handed back from inside the table would not survive the table's growth.
  std::vector<uint8_t> copy;
  const auto* bytes = static_cast<const uint8_t*>(item);
  if (bytes >= Itemat(*table, 0) && bytes < Itemat(*table, table->capacity)) {
    copy.assign(bytes, bytes + table->itemsize);
    item = copy.data();
  }
  if (table->count >= table->capacity) Grow(*table);
  if (Isrownumbered(*table)) return Addrow(*table, item);
  const auto added = Load<Itemheader>(item);
  const int index = Isappended(*table, added.start) ? table->count : Findsortedposition(*table, added.start);
  if (index < table->count && Headerat(*table, index)->start < Endof(added))
    return Addoverlapping(*table, index, item, added);
  if (table->count >= table->capacity) return Refusefull(*table);
  return Insertat(*table, index, item);
}

void Deletesorteddata(Sorteddata* table, uint32_t start) {
  if (!table || !Hasheaders(*table)) return;
  const int index = Findsortedposition(*table, start);
  if (index < table->count && Headerat(*table, index)->start == start) Removeitems(*table, index, 1);
}

void Deletesorteddatarange(Sorteddata* table, uint32_t start, uint32_t end) {
  if (!table || !Hasheaders(*table) || start >= end) return;
  const int first = Findsortedposition(*table, start);
  int last = first;
  while (last < table->count && Headerat(*table, last)->start < end) ++last;
  if (last > first) Removeitems(*table, first, last - first);
}

int Deletenonconfirmedsorteddata(Sorteddata* table) {
  if (!table || !Hasheaders(*table)) return 0;
  std::vector<int32_t> newindex(Hasorder(*table) ? size_t(table->count) : 0);
  int kept = 0;
  for (int index = 0; index < table->count; ++index) {
    Itemheader& item = *Headerat(*table, index);
    if (item.type & ITEM_CONFIRMED) {
      item.type &= ~uint32_t{ITEM_CONFIRMED};
      Moveitems(*table, kept, index, index == kept ? 0 : 1);
      if (!newindex.empty()) newindex[size_t(index)] = kept;
      ++kept;
    } else {
      if (item.start == table->selectedstart) table->selectedrow = -1;
      Destroyitem(*table, index);
      if (!newindex.empty()) newindex[size_t(index)] = -1;
    }
  }
  const int dropped = table->count - kept;
  if (dropped == 0) return 0;
  Advanceversion(*table);
  Orderremapped(*table, newindex);
  table->count = kept;
  if (Isrownumbered(*table))
    for (int index = 0; index < kept; ++index) Headerat(*table, index)->start = uint32_t(index);
  else
    table->sorted = 0;
  return dropped;
}

void* Findsorteddata(Sorteddata* table, uint32_t address) {
  if (!table || !Hasheaders(*table)) return nullptr;
  const int index = Findsortedposition(*table, address);
  if (index >= table->count) return nullptr;
  Itemheader* item = Headerat(*table, index);
  return address >= item->start && address < Endof(*item) ? item : nullptr;
}

int Findsorteddataindex(Sorteddata* table, uint32_t start, uint32_t end) {
  if (!table || !Hasheaders(*table) || start >= end) return -1;
  const int index = Findsortedposition(*table, start);
  if (index >= table->count) return -1;
  const Itemheader& item = *Headerat(*table, index);
  return item.start < end && Endof(item) > start ? index : -1;
}

void* Findsorteddatarange(Sorteddata* table, uint32_t start, uint32_t end) {
  const int index = Findsorteddataindex(table, start, end);
  return index < 0 ? nullptr : Itemat(*table, index);
}

int Findsortedrow(Sorteddata* table, uint32_t address) {
  if (!table || !Hasheaders(*table) || !Hasorder(*table)) return -1;
  Sortsorteddata(table, table->criterion);
  const int index = Findsortedposition(*table, address);
  if (index >= table->count || address < Headerat(*table, index)->start) return -1;
  const std::span order(table->order, size_t(table->count));
  const auto row = std::find(order.begin(), order.end(), index);
  return row == order.end() ? -1 : int(row - order.begin());
}

const Sorteddata* Sortingtable(void) { return gSortingtable; }

int Sortsorteddata(Sorteddata* table, int criterion) {
  if (!table || !table->items || (table->sorted && criterion == table->criterion)) return 0;
  if (!Hasheaders(*table)) {
    table->sorted = 1;
    return 0;
  }
  if (Isrownumbered(*table)) {
    Advanceversion(*table);
    Renumberrows(*table, 0);
    table->sorted = 1;
    return 0;
  }
  if (Hasorder(*table)) {
    Advanceversion(*table);
    Buildorder(*table, criterion);
    table->criterion = criterion;
    table->sorted = 1;
    if (table->selectedrow < 0 || table->selectedrow >= table->count) {
      table->selectedrow = -1;
    } else {
      const std::span order(table->order, size_t(table->count));
      const auto row = std::find_if(order.begin(), order.end(), [&](int32_t index) {
        return Headerat(*table, index)->start == table->selectedstart;
      });
      table->selectedrow = row == order.end() ? -1 : int(row - order.begin());
    }
    return 1;
  }
  table->selectedrow = Findstart(*table, table->selectedstart);
  table->sorted = 1;
  return 0;
}

void* Getsortedbyselection(Sorteddata* table, int row) {
  if (!table || !table->items || row < 0 || row >= table->count) return nullptr;
  Sortsorteddata(table, table->criterion);
  return Itemat(*table, Hasorder(*table) ? table->order[row] : row);
}
