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

// A loaded text file. Line i is text[offsets[i]] .. text[offsets[i + 1]], its line end included; the first
// character of each line end is replaced by a zero. A free record has an empty path.
typedef struct Sourcetext {
  char path[PATHLEN];  // as given to the loader
  uint32_t linecount;
  char* text;          // the file plus a terminating zero; NULL when empty or free
  uint32_t* offsets;   // linecount + 1 entries, the last the file size
} Sourcetext;
KARVETH_ASSERT_SIZE(Sourcetext, 272);

// Shows the source line of a code address. show > 0 opens and activates the source window, 0 opens it without
// activating, < 0 only updates an open one. Address 0 refreshes the window. Nonzero when shown.
KARVETH_API int Showsourcefromaddress(uint32_t address, int show);

KARVETH_END
