// Making and finishing a module's list of jump references; reading it goes through karveth/analysis.h.
#pragma once

#include "karveth/modules.h"

// Replaces the module's references by an empty array of JUMPREF_INITIALCAPACITY, which also becomes the shared
// capacity. 0, or -1 without memory (the module then has no array).
int Startjumpreferences(Module* module);
// Sorts the module's references with Comparejumpreferences and drops repeated ones, as readers expect after an
// analysis.
void Finishjumpreferences(Module* module);
