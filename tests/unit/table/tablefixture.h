// A table of numbered rows whose cells are made from the row number, for the logic of table windows.
#pragma once

#include <cstdio>
#include <cstring>

#include "framework/schemes/schemes.h"
#include "karveth/table.h"
#include "tests/unit/check.h"

struct Row {
  Itemheader header;
  int weight;
};

// Heaviest first; ties by address.
inline int Byweight(const Itemheader* first, const Itemheader* second, int criterion) {
  const auto* a = reinterpret_cast<const Row*>(first);
  const auto* b = reinterpret_cast<const Row*>(second);
  if (criterion == 1 && a->weight != b->weight) return a->weight > b->weight ? -1 : 1;
  return a->header.start < b->header.start ? -1 : a->header.start > b->header.start ? 1 : 0;
}

constexpr int kTestfont = 3;
constexpr int kTestcharwidth = 8;
constexpr int kTestlineheight = 14;

struct Testtable : Tablewindow {
  explicit Testtable(int count, Sortcallback* sort = nullptr) : Tablewindow{} {
    gCharwidth[kTestfont] = kTestcharwidth;
    gLineheight[kTestfont] = kTestlineheight;
    font = kTestfont;
    bar.font = kTestfont;
    barshown = 1;
    REQUIRE(Createsorteddata(&this->rows, "Rows", sizeof(Row), 4, sort, nullptr) == 0);
    for (int i = 0; i < count; ++i) add(0x1000 + 0x10 * i, i % 3);
  }
  ~Testtable() { Destroysorteddata(&rows); }
  Testtable(const Testtable&) = delete;

  void add(uint32_t start, int weight) {
    const Row row{{start, 0x10, 0}, weight};
    REQUIRE(Addsorteddata(&rows, &row));
  }
  // Selects a row as a click does, with the start that keeps the selection on its item.
  void select(int row) {
    const auto* item = static_cast<const Itemheader*>(Getsortedbyselection(&rows, row));
    rows.selectedrow = row;
    rows.selectedstart = item->start;
  }
  void columns(std::initializer_list<int> widths) {
    bar.columns = 0;
    for (const int width : widths) {
      bar.defaultwidth[bar.columns] = width / kTestcharwidth;
      bar.width[bar.columns++] = width;
    }
  }
};
