// The last steps of an analysis: guessed dword tables behind indexed accesses, and a map in which every item start
// is followed by exactly the continuation bytes its size needs.
#pragma once

#include <cstdint>

#include "analysis/analyser/run.h"

// Makes runs of plain bytes behind the collected indexed dword accesses into unconfirmed dwords.
void Markdwordtables(Analysisrun& run);
// Enforces the invariants of a finished map: whatever does not form a whole item becomes a plain byte.
void Normalisemap(uint8_t* map, uint32_t size);
