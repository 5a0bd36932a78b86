// Making and finishing a module's list of jump references; reading it goes through karveth/analysis.h.
#pragma once

#include "karveth/analysis.h"
#include "karveth/modules.h"

// Replaces the module's references by an empty array of JUMPREF_INITIALCAPACITY, which also becomes the shared
// capacity. 0, or -1 without memory (the module then has no array).
int Startjumpreferences(Module* module);
// Sorts the module's references with Comparejumpreferences and drops repeated ones, as readers expect after an
// analysis.
void Finishjumpreferences(Module* module);

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
// The room of every module's jump-reference array, in references. Only one analysis runs at a time, so all modules
// share it; the analysis sets it to JUMPREF_INITIALCAPACITY before it allocates a module's array.
extern int32_t gJumpreferencecapacity;

// Appends a reference, unsorted. Nothing happens for a NULL module or one without an array. When the array is full it
// is doubled; if that fails, all references of the module are deleted (a partial list would mislead every reader).
void Addjumpreference(struct Module* module, uint8_t type, uint32_t source, uint32_t destination);
// Orders two Jumpreference records by destination, then source, both unsigned: -1, 0 or 1. A qsort callback.
int Comparejumpreferences(const void* first, const void* second);
// Frees the module's array and leaves it empty. Nothing happens for a NULL module.
void Deletejumpreferences(struct Module* module);
// The index of the first reference of the sorted array with this destination offset; the callers walk forward while
// the destination stays equal. -1 for a NULL module, no or an empty array, or no such reference.
int Findjumpreference(struct Module* module, uint32_t destination);
KARVETH_END
