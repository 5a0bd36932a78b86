// The resources of a loaded module, read straight from the debuggee through the module's resource directory: the
// rows of the Resources and Resource strings windows, the string-table blocks kept in the Module record, and the
// lookup of a string resource by its number.
#pragma once

#include "karveth/modules.h"
#include "karveth/platform.h"
#include "karveth/sorteddata.h"

KARVETH_BEGIN

enum {
  RESOURCE_MAXLEVEL = 16,     // deepest directory nesting that a walk accepts
  RESTYPE_STRING = 6,         // string-table blocks
  RESTYPE_MESSAGETABLE = 11,
  RESOURCE_NAMED = (int32_t)0x80000000,  // a type or name field with this bit: 0x80000000 + offset of its name record
};

// A copy of a module's resource directory, owned by its user: the header, then `size` bytes of the directory and
// one spare zero byte.
typedef struct Resourcedircopy {
  uint32_t address;  // of the directory in the debuggee
  uint32_t size;     // bytes of the directory
  // uint8_t bytes[size + 1] follow
} Resourcedircopy;
KARVETH_ASSERT_SIZE(Resourcedircopy, 8);

// One resource leaf, an item of a "Table of resources"; keyed by its data's address.
typedef struct Resource {
  uint32_t address;               // of the resource data in the debuggee
  uint32_t size;                  // bytes
  uint32_t type;                  // item type, always 0
  Resourcedircopy* directory;     // the copy that its names and summary are read from
  int32_t restype;                // an id, or RESOURCE_NAMED + offset of its name record
  int32_t resname;                // the same form
  int32_t language;               // the language id
} Resource;
KARVETH_ASSERT_SIZE(Resource, 28);

// One string-table block of a module: block n holds the strings (n - 1) * 16 .. (n - 1) * 16 + 15.
typedef struct Stringblock {
  int32_t blockid;
  int32_t language;
  uint32_t address;  // of the block's data in the debuggee
  uint32_t size;     // bytes
} Stringblock;
KARVETH_ASSERT_SIZE(Stringblock, 16);

// One non-empty string of a string table, an item of a "Table of resource strings"; keyed by its address.
typedef struct Resourcestring {
  uint32_t address;   // of the first character, just after its count
  uint32_t size;      // bytes, twice the character count
  uint32_t type;      // item type, always 0
  int32_t stringid;   // (block id - 1) * 16 + index in the block
  int32_t language;   // the block's
} Resourcestring;
KARVETH_ASSERT_SIZE(Resourcestring, 20);

// The string resource `id` of the module in the ANSI code page, cut at a whole character within 255 bytes, written
// into a buffer of TEXTLEN; its length in bytes. 0 and an empty buffer when there is none or it cannot be read.
// Scans the module's string tables the first time it is asked.
KARVETH_API int Getresourcestring(Module* module, uint32_t id, char* text);

KARVETH_END
