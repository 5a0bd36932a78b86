// The run-trace profile: how often each command of a range ran in the run trace, in gProfile (Profileitem), the
// rows of the Profile window.
#pragma once

#include <cstdint>

#include "karveth/sorteddata.h"

extern uint32_t gProfilebase;  // the profiled range; a size of 0 means no profile
extern uint32_t gProfilesize;

// Rebuilds gProfile for the current range from the memory map and the run trace, grouping adjacent commands that
// ran equally often with "Group adjacent commands in profile".
void Buildprofile();
// Empties the profile and its range.
void Clearprofile();
// Criterion 0 (the Count column): the larger hit count first, then the lower address; otherwise address order.
int Compareprofileitems(const Itemheader* first, const Itemheader* second, int criterion);
// Repaints the Profile window when it is open.
void Redrawprofilewindow();
