// What the resource windows share with the resource walker, apart from the services of karveth/resources.h.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/bytes.h"
#include "karveth/resources.h"

// The bytes of a directory copy (its size, without the spare byte).
inline Byteview Directorybytes(const Resourcedircopy& copy) {
  return {reinterpret_cast<const uint8_t*>(&copy + 1), copy.size};
}

// What the resource code asks of the system. Native builds know no language names; karveth.exe installs the
// system's when it starts.
struct Resourceplatform {
  // The system's name of a language into a buffer of `size`; its length, 0 when it has none.
  int (*languagename)(uint32_t language, char* text, int size);
};
extern Resourceplatform gResourceplatform;

// The standard name of a resource type id up to 20, else NULL.
const char* Resourcetypename(uint32_t type);

// A UTF-16 string of `count` characters in the ANSI code page, cut at a whole character within `size` - 1 bytes and
// terminated; its length in bytes.
int Widetoansicut(const uint16_t* wide, int count, char* text, int size);

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
// Walks the directory at `directory` (an address in the debuggee inside the copy) of tree level `level`. With a
// target table every leaf is added to it as a Resource built from `resource`; without one the numbered string-table
// leaves are appended to the module's Stringblock array. The number of leaves below, 0 for an empty directory, -1 for
// a damaged tree: a header, entry list or data entry outside the directory, nesting deeper than RESOURCE_MAXLEVEL, or
// more entries visited in one walk than a tree of the directory's size can hold.
int Walkresources(int level, Resourcedircopy* copy, Sorteddata* target, Module* module, uint32_t directory,
                  Resource resource);
// Reads the module's resource directory and fills the table with one Resource per leaf; the caller owns and frees
// the copy (free). NULL without a resource directory, when it cannot be read, or for a damaged tree (the table is
// then emptied and "Unable to walk resource tree" reported).
Resourcedircopy* Listresources(Sorteddata* target, Module* module);
// Marks the module scanned and rebuilds its Stringblock array; the number of blocks, 0 when none or on failure.
int Scanresourcestrings(Module* module);
// Empties the table, rescans the module's string blocks and adds one Resourcestring per non-empty string. 0, or -1
// on failure ("No strings" is flashed when the module has none).
int Listresourcestrings(Sorteddata* target, Module* module);
// The name of a resource language, cut to length - 1 characters; its length, 0 with an empty text when none is
// known or the buffer is NULL or shorter than 1.
int Getlanguagename(uint32_t language, char* text, int length);
KARVETH_END
