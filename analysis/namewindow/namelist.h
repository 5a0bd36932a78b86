// The rows of a Names window and their order, without the window.
#pragma once

#include <cstdint>
#include <string_view>

#include "karveth/modules.h"
#include "karveth/namewindow.h"
#include "karveth/sorteddata.h"

// Sort criteria of the Names window, by column.
enum Namecriterion { NAMESORT_ADDRESS = 0, NAMESORT_SECTION = 1, NAMESORT_TYPE = 2, NAMESORT_NAME = 3 };

// Brings the module's rows up to date with the name table. False without rows.
bool Fillnamelist(Module& module);
// The name type that a row's kind bit stands for.
int Nametypeof(uint32_t rowtype);
// The row's name text, empty when it has none. Valid until names change.
std::string_view Rowname(const Namelistitem& row);
// The part of a name that sorting and typed finding look at: without '<', '&', an import's module, '.', '@', and
// leading '?' and '_'. `import` marks an import's name.
std::string_view Namekey(std::string_view name, bool import);
// The sort callback of the rows.
int Comparenamelistitems(const Itemheader* first, const Itemheader* second, int criterion);
// The display row of the first row whose name key begins with `typed` (upper case), -1 when none.
int Findtypedname(Sorteddata& rows, std::string_view typed);
