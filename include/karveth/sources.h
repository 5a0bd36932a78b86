// Source files: a cache of the 24 most recently used source files, read whole and split into lines, that serves the
// source window and the source lines shown beside commands; the source window, which shows the file of a code
// address and marks the lines of EIP and of breakpoints; text windows, which show any text file; and the Source files
// window, which lists the files that the debug information names.
#pragma once

#include "karveth/platform.h"

KARVETH_BEGIN

enum {
  SOURCECACHE_FILES = 24,
  SOURCEFILE_MAXSIZE = 0x1000000,  // 16 MB
};

// Shows the source line of a code address. show > 0 opens and activates the source window, 0 opens it without
// activating, < 0 only updates an open one. Address 0 refreshes the window. Nonzero when shown.
KARVETH_API int Showsourcefromaddress(uint32_t address, int show);

KARVETH_END
