// Switches: code that picks one of several destinations by the value of one register, through a jump table or a
// chain of compares. Every path from a start is traced symbolically with the set of selector values that can still
// reach it; the values found at each destination make the switch's cases.
#pragma once

#include "analysis/analyser/procedures.h"
#include "analysis/analyser/run.h"

// Finds the module's switches, adds their "Switch data" items and writes their comments and case values.
void Recogniseswitches(Analysisrun& run, Analysisresults& results);
