// User-data files (".udd"): everything the user and the analyser attach to a module, kept from one session to the
// next in one file per module. A file is a sequence of records {tag u32, size u32, size bytes of data}, little-endian,
// starting with UDDTAG_MODULE and ending with UDDTAG_END. Addresses are stored relative to the module's base unless a
// record says otherwise.
#pragma once

#include <stdio.h>

#include "karveth/modules.h"
#include "karveth/platform.h"

KARVETH_BEGIN

// A record tag as it lies in the file: the four bytes a, b, c, d in this order.
#define UDDTAG(a, b, c, d) ((uint32_t)(uint8_t)(a) | ((uint32_t)(uint8_t)(b) << 8) | \
                            ((uint32_t)(uint8_t)(c) << 16) | ((uint32_t)(uint8_t)(d) << 24))

// Tags of the records, in the order the writer puts them.
enum {
  UDDTAG_MODULE = UDDTAG('M', 'o', 'd', 0),        // "Module info file v1.1" and its zero
  UDDTAG_VERSION = UDDTAG('\n', 'V', 'e', 'r'),    // major, minor, 0, 0
  UDDTAG_FILE = UDDTAG('\n', 'F', 'i', 'l'),       // path of the module file, zero-terminated
  UDDTAG_FILESIZE = UDDTAG('\n', 'S', 'i', 'z'),   // size of the module file
  UDDTAG_TIMESTAMP = UDDTAG('\n', 'T', 's', 't'),  // last-write FILETIME of the module file
  UDDTAG_CODECRC = UDDTAG('\n', 'C', 'c', 'r'),    // code CRC; 0 when it was never taken
  UDDTAG_SFXENTRY = UDDTAG('\n', 'S', 'f', 'e'),   // real entry behind a self-extractor, absolute
  UDDTAG_NAME = UDDTAG('\n', 'U', 's', 0),         // plus the name type in the fourth byte: address, text
  UDDTAG_PROCEDURE = UDDTAG('\n', 'P', 'r', 'c'),
  UDDTAG_SWITCH = UDDTAG('\n', 'S', 'w', 'i'),
  UDDTAG_CALLINSIDE = UDDTAG('\n', 'C', 'f', 'i'),  // call and callee in the module
  UDDTAG_CALLMODULE = UDDTAG('\n', 'C', 'f', 'm'),  // callee in another module, named by its short name
  UDDTAG_CALLABSOLUTE = UDDTAG('\n', 'C', 'f', 'a'),  // callee in no module
  UDDTAG_BREAKPOINT = UDDTAG('\n', 'B', 'p', 't'),    // address, type; the saved byte was 0xCC
  UDDTAG_BREAKPOINTCMD = UDDTAG('\n', 'B', 'p', 'c'), // address, type, saved command byte
  UDDTAG_HARDBREAK = UDDTAG('\n', 'H', 'b', 'r'),     // slot, address, size, type
  UDDTAG_JUMPS = UDDTAG('\n', 'J', 'd', 't'),         // the jump references as in memory
  UDDTAG_HINT = UDDTAG('\n', 'A', 'h', 't'),          // address, size, type
  UDDTAG_ANALYSISPACKED = UDDTAG('\n', 'A', 'n', 'c'),
  UDDTAG_ANALYSIS = UDDTAG('\n', 'A', 'n', 'a'),
  UDDTAG_TRACEPACKED = UDDTAG('\n', 'T', 'r', 'c'),
  UDDTAG_TRACE = UDDTAG('\n', 'T', 'r', 'a'),
  UDDTAG_VARIABLE = UDDTAG('\n', 'S', 'v', 'a'),      // row u16, element u16, value without trailing zeros
  UDDTAG_PATCH = UDDTAG('\n', 'P', 'a', 't'),         // address, n, n old bytes, n new bytes
  UDDTAG_END = UDDTAG('\n', 'E', 'n', 'd'),
};

enum {
  UDD_RECORDHEADER = 8,      // tag and size
  UDD_MAXPLUGINRECORD = 4096,
  UDD_VARIABLES = 37,        // rows of the saved-variables table; row 0 is empty
};

// One row of the saved-variables table: a global of the program saved in the main module's file.
typedef struct Uddvariable {
  void* address;     // the first element
  uint32_t size;     // bytes per element
  uint32_t count;    // elements
} Uddvariable;
KARVETH_ASSERT_SIZE(Uddvariable, 12);

// Writes one record. 0, or -1 when the file is NULL, the data NULL with a non-zero size, or a write falls short.
KARVETH_API int Writeuddrecord(FILE* file, uint32_t tag, uint32_t size, const void* data);

KARVETH_END
