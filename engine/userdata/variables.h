// The globals that the main module's user-data file keeps from one session to the next: the search state of the
// CPU window and the dumps, the text searches of the source and References windows, and the run trace's pause
// conditions. A row's number is stored in the file, so rows keep their places; row 0 is empty.
#pragma once

#include <cstdint>

#include "engine/userdata/format.h"
#include "karveth/userdata.h"

enum : uint32_t { UDD_VARIABLEROWS = 37 };

extern const Uddvariable gUddvariables[UDD_VARIABLEROWS];
// What each row's elements hold, for settling those restored from a file.
extern const Uddelement gUddvariablekinds[UDD_VARIABLEROWS];
