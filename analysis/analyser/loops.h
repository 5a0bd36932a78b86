// Loops: a backward jump inside a procedure closes a loop that begins at its destination, when the loop has at
// most one entry from outside and no exit that leaves it for good. Each command inside gets a string that tells,
// for every loop around it, whether it begins, ends, is entered at or lies inside that loop.
#pragma once

#include "analysis/analyser/procedures.h"
#include "analysis/analyser/run.h"

// Finds the loops from the sorted jump references and writes their strings. False when the user interrupted.
bool Recogniseloops(Analysisrun& run, Analysisresults& results);
