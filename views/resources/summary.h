// How the rows of the resource windows read: the one-line summaries of resource data, names from dialog templates
// and from the directory, and the orders of both tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "karveth/resources.h"
#include "karveth/sorteddata.h"

// A summary: UTF-16 text, or 8-bit text for the lists of icon and cursor images.
struct Summary {
  std::u16string wide;
  std::string ansi;
  bool unicode = true;
  bool crosses = false;  // the data does not lie inside the directory copy
};

// The Information column of a resource, read from the directory copy.
Summary Summarizeresource(const Resource& resource);
// The summary of data of a numbered type, as it lies in `data`.
Summary Summarizedata(uint32_t type, Byteview data);

// Reads one name-or-number field of a dialog template at the byte position and advances it: "Id %04X" for a number,
// else the UTF-16 characters up to their NUL (at most 255 kept), into a buffer of 256 characters. Running past the
// data sets the position to 0 and returns 0; so does a position of 0 on entry. Returns the characters written.
int Getresourcename(const uint8_t* data, uint32_t size, uint32_t* position, char16_t* name);

// The name of a type or name field: a counted UTF-16 name from the directory copy for RESOURCE_NAMED fields, nullopt
// when that name does not lie within the copy; empty for ids.
bool Directoryname(const Resourcedircopy& copy, int32_t field, std::u16string& name);

// The sort callbacks: criterion = column.
int Compareresources(const Itemheader* first, const Itemheader* second, int criterion);
int Compareresourcestrings(const Itemheader* first, const Itemheader* second, int criterion);
// Strings read for the sort are kept until this is called; the window calls it before anything may sort.
void Forgetsortstrings();
// The string of a row as the window shows and sorts it: at most 510 bytes, ended by a NUL; false when unreadable.
bool Readresourcestring(const Resourcestring& row, std::u16string& text);
