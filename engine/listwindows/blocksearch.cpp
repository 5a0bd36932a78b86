// The block-by-block binary-string search.
#include "engine/listwindows/blocksearch.h"

#include <algorithm>

#include "base/buffer.h"
#include "views/search/searchstate.h"
#include "engine/listwindows/listwindow.h"
#include "engine/listwindows/rowtexts.h"
#include "engine/settings/options.h"
#include "karveth/dialogs.h"
#include "karveth/dump.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/sorteddata.h"

namespace {

constexpr int kBinarysearch = SEARCHKIND_BINARY;
constexpr uint32_t kDumphex = 0x21101;
constexpr int kDialogcolumn = 1;

bool Askstring(Tablewindow& table) {
  const POINT point = Dialogpoint(table, kDialogcolumn);
  if (Gethexstringxy("Enter binary string to search for", gSearchstrings, HEXSTRING_SEARCH | HEXSTRING_HISTORY,
                     gDefaultfont, 0, point.x, point.y) != 0)
    return false;
  return gSearchstrings[0].length > 0;
}

}  // namespace

void Searchblocks(Tablewindow& table, Blocksearch& state, bool newsearch) {
  Sorteddata& rows = table.rows;
  if (!rows.items) return;
  Listmemory();
  Sortsorteddata(&rows, rows.criterion);
  int row = std::max(rows.selectedrow, 0);
  if (newsearch || gLastsearch != kBinarysearch) {
    if (!Askstring(table)) return;
    if (gGlobalsearch) row = 0;
    state.pastend = false;
  } else if (state.pastend) {
    state.pastend = false;
    Flash("Item not found");
    return;
  }
  gSearchkind = gLastsearch = kBinarysearch;
  for (; row < rows.count; ++row) {
    Selectandscroll(&table, row, SCROLLTO_NEAREST);
    if (table.window) {
      InvalidateRect(table.window, nullptr, FALSE);
      UpdateWindow(table.window);
    }
    const auto* block = static_cast<const Itemheader*>(Getsortedbyselection(&rows, row));
    if (!block || block->size == 0) continue;
    Bytebuffer bytes(block->size);
    if (!bytes || Readmemory(bytes.data(), block->start, block->size, MEMMODE_USER) != block->size) continue;
    const int64_t hit = Findmaskedstring(bytes.span(), gSearchstrings[0]);
    if (hit < 0) continue;
    const uint32_t address = block->start + static_cast<uint32_t>(hit);
    Createdumpwindow(nullptr, block->start, block->size, address, kDumphex, nullptr);
    if (row + 1 < rows.count)
      Selectandscroll(&table, row + 1, SCROLLTO_NEAREST);
    else
      state.pastend = true;
    return;
  }
  Flash("Item not found");
}
