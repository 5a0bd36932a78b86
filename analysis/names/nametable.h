// What the other subsystems may use of the name table beside its services in karveth/names.h: the sorted entries
// themselves, for those that list or save many names at once.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "karveth/names.h"

// The index of the first entry whose address is not below `address`; the entry count when there is none.
int32_t Findnameindex(uint32_t address);
// Orders two Nameentry records by address (unsigned), then type (signed): -1, 0 or 1. A qsort callback.
int Comparenameentries(const void* first, const void* second);

// The entries in table order (by address, then type). Valid until the next change of names.
std::span<const Nameentry> Nameentries();
// The text of an entry of Nameentries().
std::string_view Nametext(const Nameentry& entry);

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
// Empties the table, histories included, and gives it its initial room. 0, or -1 when that room cannot be had (the
// table is then left absent).
int Createnametable(void);
// Frees everything the table holds.
void Destroynametable(void);
KARVETH_END
