// The line formatter's access to the range that the current paint read, for the parts of a dump's lines that are
// drawn elsewhere and for tests.
#pragma once

#include <cstdint>

#include "karveth/dump.h"

// The range of the block that the last paint preparation read: its first address and length.
struct Dumppaintrange {
  uint32_t start;
  uint32_t length;
};
Dumppaintrange Lastdumppaintrange();

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
// The draw callback of every dump. Within one paint it must be called for rows 0, 1, 2 ... in order; the columns of
// a row may come in any order. The descriptor is reached through the Tablewindow's rows.items.
int Drawdumpline(char* text, char* mask, int* flags, void* item, int column);
KARVETH_END
