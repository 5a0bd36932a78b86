#include "karveth/sorteddata.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "framework/sorteddata/sorteddata.h"
#include "framework/sorteddata/sortkeys.h"
#include "tests/fake/ui.h"
#include "tests/unit/check.h"

namespace {

struct Block {
  Itemheader header;
  uint32_t weight;  // what the display order sorts by
};

std::vector<uint32_t> gDestroyed;  // starts of the items passed to the destroy callback

void Recorddestroyed(Itemheader* item) { gDestroyed.push_back(item->start); }

// Heaviest first; ties by address.
int Byweight(const Itemheader* first, const Itemheader* second, int criterion) {
  const auto* a = reinterpret_cast<const Block*>(first);
  const auto* b = reinterpret_cast<const Block*>(second);
  if (criterion == 1 && a->weight != b->weight) return a->weight > b->weight ? -1 : 1;
  return a->header.start < b->header.start ? -1 : a->header.start > b->header.start ? 1 : 0;
}

// A zero-filled table that is destroyed with the test.
struct Table : Sorteddata {
  explicit Table(Sortcallback* sort = nullptr, int initialcapacity = 4, uint32_t size = sizeof(Block)) : Sorteddata{} {
    gDestroyed.clear();
    Resetfakeui();
    REQUIRE(Createsorteddata(this, "Blocks", size, initialcapacity, sort, Recorddestroyed) == 0);
  }
  ~Table() { Destroysorteddata(this); }

  Block* add(uint32_t start, uint32_t size, uint32_t weight = 0) {
    const Block block{{start, size, 0}, weight};
    return static_cast<Block*>(Addsorteddata(this, &block));
  }
  std::vector<uint32_t> starts() const {
    std::vector<uint32_t> result;
    for (int index = 0; index < count; ++index) result.push_back(static_cast<const Block*>(items)[index].header.start);
    return result;
  }
  std::vector<uint32_t> displayed() {
    std::vector<uint32_t> result;
    for (int row = 0; row < count; ++row)
      result.push_back(static_cast<Block*>(Getsortedbyselection(this, row))->header.start);
    return result;
  }
};

}  // namespace

TEST_CASE("sorteddata: items are kept in address order and found by any address they cover") {
  Table table;
  for (const uint32_t start : {0x3000u, 0x1000u, 0x2000u, 0x1800u, 0xFFFFFF00u}) CHECK(table.add(start, 0x100));
  CHECK(table.starts() == std::vector<uint32_t>{0x1000, 0x1800, 0x2000, 0x3000, 0xFFFFFF00});
  CHECK(table.capacity == 8);

  CHECK(static_cast<Block*>(Findsorteddata(&table, 0x10FF))->header.start == 0x1000);
  CHECK(Findsorteddata(&table, 0x1100) == nullptr);      // the end is exclusive
  CHECK(Findsorteddata(&table, 0x17FF) == nullptr);      // a gap before the next item
  CHECK(Findsorteddata(&table, 0xFFFFFFFF) != nullptr);  // an item that ends at the top of memory
  CHECK(Findsorteddataindex(&table, 0x1100, 0x1801) == 1);
  CHECK(Findsorteddataindex(&table, 0x1100, 0x1800) == -1);
  CHECK(Findsorteddataindex(&table, 0x2000, 0x2000) == -1);
  CHECK(static_cast<Block*>(Findsorteddatarange(&table, 0x0, 0x1001))->header.start == 0x1000);

  // Nothing is refused or crashes for a table that does not exist.
  CHECK(Addsorteddata(nullptr, &table) == nullptr);
  CHECK(Findsorteddata(nullptr, 0) == nullptr);
  CHECK(Createsorteddata(nullptr, "x", 12, 1, nullptr, nullptr) == -1);
  Sorteddata unused{};
  CHECK(Createsorteddata(&unused, "x", 0, 1, nullptr, nullptr) == -1);
  CHECK(Createsorteddata(&unused, nullptr, 12, 0, nullptr, nullptr) == -1);
  Deletesorteddata(nullptr, 0);
  CHECK(Sortsorteddata(nullptr, 0) == 0);
}

TEST_CASE("sorteddata: an overlapping item is returned, replaces or is refused") {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> stored;
    uint32_t start, size;
    bool accepted;
    std::vector<uint32_t> destroyed;
    std::vector<uint32_t> starts;
  };
  const Case cases[] = {
      {"nested in a larger item", {{0x1000, 0x1000}}, 0x1000, 0x100, true, {0x1000}, {0x1000}},
      {"around a smaller item", {{0x1080, 0x10}}, 0x1000, 0x1000, true, {0x1080}, {0x1000}},
      {"around two items", {{0x1080, 0x10}, {0x1800, 0x10}}, 0x1000, 0x1000, false, {}, {0x1080, 0x1800}},
      {"partly over an item", {{0x1000, 0x1000}}, 0x0F00, 0x200, false, {}, {0x1000}},
      {"partly over the following item", {{0x1000, 0x10}, {0x2000, 0x10}}, 0x1008, 0x1000, false, {}, {0x1000, 0x2000}},
  };
  for (const Case& test : cases) {
    CAPTURE(test.name);
    Table table;
    for (const auto& [start, size] : test.stored) table.add(start, size);
    const uint32_t version = table.version;
    Block* stored = table.add(test.start, test.size);
    CHECK((stored != nullptr) == test.accepted);
    if (stored) CHECK(stored->header.size == test.size);
    CHECK(gDestroyed == test.destroyed);
    CHECK(table.starts() == test.starts);
    CHECK(table.version > version);
  }

  Table table;
  Block* first = table.add(0x1000, 0x10, 7);
  const uint32_t version = table.version;
  CHECK(table.add(0x1000, 0x10, 7) == first);  // identical: the stored one, nothing destroyed
  CHECK(table.count == 1);
  CHECK(gDestroyed.empty());
  CHECK(table.version > version);
  CHECK(table.add(0x1000, 0x10, 8)->weight == 8);  // same range, other contents: replaced
  CHECK(gDestroyed == std::vector<uint32_t>{0x1000});

  // An item handed back from inside the table survives the growth that its insertion causes.
  table.add(0x2000, 0x10);
  table.add(0x3000, 0x10);
  table.add(0x4000, 0x10);
  REQUIRE(table.count == table.capacity);
  CHECK(Addsorteddata(&table, Findsorteddata(&table, 0x2000)) != nullptr);
}

TEST_CASE("sorteddata: deletion passes each item to the destroy callback once") {
  Table table;
  for (uint32_t start = 0x1000; start <= 0x8000; start += 0x1000) table.add(start, 0x100);

  Deletesorteddata(&table, 0x2080);  // inside an item, not at its start
  CHECK(table.count == 8);
  Deletesorteddata(&table, 0x2000);
  CHECK(gDestroyed == std::vector<uint32_t>{0x2000});

  uint32_t version = table.version;
  Deletesorteddatarange(&table, 0x4000, 0x4000);
  Deletesorteddatarange(&table, 0x5000, 0x4000);
  Deletesorteddatarange(&table, 0x4100, 0x5000);  // between two items
  CHECK(table.version == version);
  CHECK(table.count == 7);

  Deletesorteddatarange(&table, 0x40FF, 0x6001);
  CHECK(table.starts() == std::vector<uint32_t>{0x1000, 0x3000, 0x7000, 0x8000});
  CHECK(gDestroyed == std::vector<uint32_t>{0x2000, 0x4000, 0x5000, 0x6000});
  CHECK(table.version > version);

  Destroysorteddata(&table);
  CHECK(gDestroyed.size() == 8);
  CHECK(table.items == nullptr);
  CHECK(table.add(0x1000, 1) == nullptr);  // a destroyed table takes nothing until it is created again
}

TEST_CASE("sorteddata: a refresh keeps the confirmed items and drops the others") {
  Table table(Byweight);
  for (uint32_t start = 1; start <= 5; ++start) table.add(start * 0x100, 0x10, start);
  CHECK(Sortsorteddata(&table, 1) == 1);
  table.selectedrow = 1;  // the item of weight 4
  table.selectedstart = 0x400;

  for (const uint32_t start : {0x100u, 0x300u, 0x400u})
    static_cast<Block*>(Findsorteddata(&table, start))->header.type |= ITEM_CONFIRMED;
  CHECK(Deletenonconfirmedsorteddata(&table) == 2);
  CHECK(table.starts() == std::vector<uint32_t>{0x100, 0x300, 0x400});
  CHECK(gDestroyed == std::vector<uint32_t>{0x200, 0x500});
  CHECK(table.displayed() == std::vector<uint32_t>{0x400, 0x300, 0x100});
  CHECK(table.selectedrow == 0);  // the selection stayed on its item

  for (int index = 0; index < table.count; ++index)
    static_cast<Block*>(table.items)[index].header.type |= ITEM_CONFIRMED;
  const uint32_t version = table.version;
  CHECK(Deletenonconfirmedsorteddata(&table) == 0);
  CHECK(table.version == version);
  for (int index = 0; index < table.count; ++index) CHECK(static_cast<Block*>(table.items)[index].header.type == 0);

  Deletenonconfirmedsorteddata(&table);
  CHECK(table.count == 0);
  CHECK(table.selectedrow == -1);
}

TEST_CASE("sorteddata: the display order follows the callback and the selection follows its item") {
  Table table(Byweight);
  table.add(0x1000, 0x10, 5);
  table.add(0x2000, 0x10, 9);
  table.add(0x3000, 0x10, 1);
  CHECK(table.displayed() == std::vector<uint32_t>{0x1000, 0x2000, 0x3000});  // criterion 0: address order
  CHECK(Sortsorteddata(&table, 1) == 1);
  CHECK(table.displayed() == std::vector<uint32_t>{0x2000, 0x1000, 0x3000});
  CHECK(Sortsorteddata(&table, 1) == 0);  // already sorted
  CHECK(Findsortedrow(&table, 0x1008) == 1);
  CHECK(Findsortedrow(&table, 0x1010) == -1);

  table.selectedrow = 1;
  table.selectedstart = 0x1000;
  table.add(0x0800, 0x10, 7);
  CHECK(table.displayed() == std::vector<uint32_t>{0x2000, 0x0800, 0x1000, 0x3000});
  CHECK(table.selectedrow == 2);
  CHECK(Getsortedbyselection(&table, 4) == nullptr);
  CHECK(Getsortedbyselection(&table, -1) == nullptr);

  // Without a callback the display order is the address order; the selection is found by its start.
  Table plain;
  plain.add(0x3000, 0x10);
  plain.add(0x1000, 0x10);
  plain.selectedrow = 0;
  plain.selectedstart = 0x3000;
  CHECK(Sortsorteddata(&plain, 0) == 0);
  CHECK(plain.selectedrow == 1);
  plain.selectedstart = 0x3008;
  plain.sorted = 0;
  Sortsorteddata(&plain, 0);
  CHECK(plain.selectedrow == -1);
}

TEST_CASE("sorteddata: an order merged after changes equals one sorted afresh") {
  Table table(Byweight, 16);
  std::mt19937 random(7);
  for (int round = 0; round < 80; ++round) {
    // A few changes are placed one by one, many are merged.
    const int changes = round % 2 ? 1 + int(random() % 3) : 25;
    for (int change = 0; change < changes; ++change) {
      const uint32_t start = random() % 400 * 0x10;
      switch (random() % 4) {
        case 0: Deletesorteddata(&table, start); break;
        case 1: Deletesorteddatarange(&table, start, start + 0x30); break;
        default: table.add(start, 0x10, random() % 8);  // new, or a replacement when the start is taken
      }
    }
    if (round % 3 == 0) Sortsorteddata(&table, 1);
    std::vector<Block> expected(static_cast<Block*>(table.items), static_cast<Block*>(table.items) + table.count);
    std::sort(expected.begin(), expected.end(),
              [](const Block& a, const Block& b) { return Byweight(&a.header, &b.header, 1) < 0; });
    std::vector<uint32_t> starts;
    for (const Block& block : expected) starts.push_back(block.header.start);
    Sortsorteddata(&table, 1);
    REQUIRE(table.displayed() == starts);
  }
}

namespace {

int gKeysmade;
Sortkeys<uint32_t> gWeightkeys;

uint32_t Weightkey(const Itemheader* item) {
  ++gKeysmade;
  return reinterpret_cast<const Block*>(item)->weight;
}

int Byweightkey(const Itemheader* first, const Itemheader* second, int criterion) {
  const auto heavierfirst = [](uint32_t a, uint32_t b) { return a > b ? -1 : a < b ? 1 : 0; };
  if (criterion == 1)
    if (const int order = gWeightkeys.Compare(first, second, Weightkey, heavierfirst)) return order;
  return Byweight(first, second, 0);
}

}  // namespace

TEST_CASE("sorteddata: a sort makes each item's key once, and the next sort makes it again from the item") {
  Table table(Byweightkey, 16);
  for (uint32_t i = 0; i < 200; ++i) table.add(i * 0x10, 0x10, (i * 37) % 11);
  gKeysmade = 0;
  REQUIRE(Sortsorteddata(&table, 1) == 1);
  CHECK(gKeysmade <= table.count);
  std::vector<uint32_t> expected = table.displayed();
  CHECK(std::is_sorted(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
    const Block* x = static_cast<Block*>(Findsorteddata(&table, a));
    const Block* y = static_cast<Block*>(Findsorteddata(&table, b));
    return Byweight(&x->header, &y->header, 1) < 0;
  }));
  // A changed weight in place: the table's next sort reads it, not the key of the last sort.
  static_cast<Block*>(Findsorteddata(&table, 0x500))->weight = 99;
  table.sorted = 0;
  gKeysmade = 0;
  Sortsorteddata(&table, 1);
  CHECK(gKeysmade <= table.count);
  CHECK(static_cast<Block*>(Getsortedbyselection(&table, 0))->header.start == 0x500);
  // Outside a sort the keys are made for the call.
  const Block light{{0, 1, 0}, 1}, heavy{{1, 1, 0}, 2};
  gKeysmade = 0;
  CHECK(Byweightkey(&heavy.header, &light.header, 1) < 0);
  CHECK(gKeysmade == 2);
}

TEST_CASE("sorteddata: row-number tables renumber their rows on every change") {
  Table table(SORT_ROWNUMBERS, 8);
  for (uint32_t weight = 0; weight < 5; ++weight) table.add(99, 0x50, weight);
  CHECK(table.starts() == std::vector<uint32_t>{0, 1, 2, 3, 4});
  CHECK(static_cast<Block*>(table.items)[4].header.size == 1);

  table.selectedrow = 3;
  table.selectedstart = 3;
  Block* inserted = table.add(2, 1, 100);
  CHECK(inserted->header.start == 2);
  CHECK(table.starts() == std::vector<uint32_t>{0, 1, 2, 3, 4, 5});
  CHECK(static_cast<Block*>(table.items)[3].weight == 2);
  CHECK(table.selectedrow == 4);  // still on the row of weight 3
  CHECK(table.add(99, 1, 200)->header.start == 6);

  table.selectedrow = 2;
  table.selectedstart = 2;
  Deletesorteddata(&table, 2);
  CHECK(gDestroyed == std::vector<uint32_t>{2});
  CHECK(table.starts() == std::vector<uint32_t>{0, 1, 2, 3, 4, 5});
  CHECK(static_cast<Block*>(table.items)[2].weight == 2);
  CHECK(table.selectedrow == 2);  // the row that followed the deleted one
  CHECK(table.selectedstart == 2);

  Deletesorteddatarange(&table, 0, 2);
  CHECK(table.starts() == std::vector<uint32_t>{0, 1, 2, 3});
  CHECK(static_cast<Block*>(Getsortedbyselection(&table, 0))->weight == 2);
}

TEST_CASE("sorteddata: a table doubles as it fills and refuses items at its limit, telling once") {
  Table small(nullptr, 1);
  for (uint32_t start = 0; start < 5; ++start) small.add(start * 0x10, 0x10);
  CHECK(small.capacity == 8);

  Table full(nullptr, SORTEDDATA_GROWTHLIMIT, sizeof(Itemheader));
  auto* headers = static_cast<Itemheader*>(full.items);
  for (int index = 0; index < full.capacity; ++index) headers[index] = {uint32_t(index) * 2, 1, 0};
  full.count = full.capacity;
  const Itemheader next{0xFFFFFFF0, 1, 0};
  CHECK(Addsorteddata(&full, &next) == nullptr);
  CHECK(Addsorteddata(&full, &next) == nullptr);
  REQUIRE(gFakeui.errors.size() == 1);
  CHECK(gFakeui.errors.back() == "Blocks is full, some data will be lost!");
  const Itemheader replacement{4, 1, 9};  // a replacement needs no new slot
  CHECK(Addsorteddata(&full, &replacement) != nullptr);
  full.count = 0;  // its items own nothing
}

TEST_CASE("sorteddata: a table of bytes is a plain buffer") {
  Sorteddata ring{};
  REQUIRE(Createsorteddata(&ring, "", 1, 64, nullptr, nullptr) == 0);
  CHECK(std::string_view(ring.name) == SORTEDDATA_DEFAULTNAME);
  ring.count = 10;  // the owner counts its own entries
  const uint8_t byte = 1;
  CHECK(Addsorteddata(&ring, &byte) == nullptr);
  CHECK(Findsorteddata(&ring, 0) == nullptr);
  Deletesorteddatarange(&ring, 0, 0xFFFFFFFF);
  CHECK(ring.count == 10);
  CHECK(Getsortedbyselection(&ring, 3) == static_cast<uint8_t*>(ring.items) + 3);
  Destroysorteddata(&ring);
}
