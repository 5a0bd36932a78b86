// Names of numeric codes: exceptions, VxD services, Windows error codes and window messages.
//
// The first three tables come packed in the program's resources and are rebuilt in service mode from ".dat" texts;
// the window messages are taken from the known type "WM_X" of the known-function database.
#pragma once

#include "karveth/platform.h"

KARVETH_BEGIN

// One code and where its name begins in the text of its slot.
typedef struct Codepair {
  uint32_t code;
  uint32_t nameoffset;
} Codepair;
KARVETH_ASSERT_SIZE(Codepair, 8);

typedef enum Codeslot {
  CODESLOT_EXCEPTIONS = 0,  // exception and status codes
  CODESLOT_VXD = 1,         // VxD services: device number times 0x10000 plus service number
  CODESLOT_ERRORS = 2,      // Windows error codes
  CODESLOT_MESSAGES = 3,    // window messages
  CODESLOT_COUNT = 4
} Codeslot;

// A table of names. Pairs are sorted by code, unsigned; an empty slot has no arrays and count 0.
typedef struct Codenames {
  Codepair* pairs;
  int32_t count;
  char* text;  // NUL-terminated names, one after the other
} Codenames;
KARVETH_ASSERT_SIZE(Codenames, 12);

enum {
  CODENAMES_MAXCOUNT = 32768,     // pairs in one slot
  CODENAMES_MAXTEXT = 1048576,    // bytes of names in one slot
  LOADER_MAXSIZE = 16384,         // the packed loader program, unpacked
};

KARVETH_END
