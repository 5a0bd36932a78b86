// The block-by-block binary-string search of the Memory map and Heap map windows.
#pragma once

#include "karveth/table.h"

// What a window remembers between searches.
struct Blocksearch {
  bool pastend = false;  // the last hit was in the last row: search next finds nothing more
};

// Searches the blocks of the table from the selected row: a new search (or one after a search of another kind) asks
// for the string first. The first hit opens a dump of its block with the hit selected; else "Item not found".
void Searchblocks(Tablewindow& table, Blocksearch& state, bool newsearch);
