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
