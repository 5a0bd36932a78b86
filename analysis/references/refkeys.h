// How the References window orders intermodular calls by destination and finds entries by typed or searched text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "karveth/search.h"
#include "karveth/sorteddata.h"

// The text that searched for strings in the References window, and its options.
extern char gReftext[256];

// The function name of a symbol for ordering and typed finding: past a leading '<', '&', '.', an at sign and the
// runs of '?' and '_'.
std::string_view Functionkey(std::string_view symbol);
// The destination's symbol without module prefix; empty when it has none.
std::string Destinationsymbol(uint32_t destination);
// Whether `text` occurs in `candidate` starting at one of the first `positions` characters (0: anywhere).
bool Containstext(std::string_view candidate, std::string_view text, int positions, bool ignorecase);
// The references table's order: by address, and for column 2 of the calls by the destination's function name.
int Comparereferences(const Itemheader* first, const Itemheader* second, int criterion);

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
extern int32_t gReferencemode;
KARVETH_END
