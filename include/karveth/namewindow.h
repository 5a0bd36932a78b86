// The Names window of a module, or of all modules together ("All names"): its labels, exports, imports and library
// names, rebuilt from the name table whenever names change, with typed finding and breakpoints on every reference.
#pragma once

#include "karveth/modules.h"
#include "karveth/platform.h"

KARVETH_BEGIN

// Namelistitem.type.
typedef enum Namelisttype {
  NAMELIST_CONFIRMED = 0x2,  // seen again during a rebuild
  NAMELIST_EXPORT = 0x10000,
  NAMELIST_IMPORT = 0x20000,
  NAMELIST_LIBRARY = 0x40000,
  NAMELIST_USER = 0x80000,
  NAMELIST_KINDMASK = 0xF0000,
  NAMELIST_KNOWN = 0x100000,     // the known-function database describes the function at the address
  NAMELIST_ALLNAMES = 0x200000,  // a row of the All names list
} Namelisttype;

// A row of a Names window. Its text is always read from the name table.
typedef struct Namelistitem {
  uint32_t key;      // (address - module base) * 4 + kind (0 user, 1 export, 2 import, 3 library); in All names,
                     // whose addresses would wrap, the row's running number in address and kind order
  uint32_t size;     // 1
  uint32_t type;     // Namelisttype
  uint32_t address;  // of the name
  char section[8];   // the section that holds the address, NUL-padded, empty when unknown
} Namelistitem;
KARVETH_ASSERT_SIZE(Namelistitem, 24);

KARVETH_END
