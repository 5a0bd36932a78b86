// Procedure recognition: from each candidate start every path is traced until it returns; a closed, returning
// piece of code becomes a procedure in the map, and procedures with a frame or locals get a "Procedure data" item.
#pragma once

#include "analysis/analyser/run.h"

// What the later phases and the summary count.
struct Analysisresults {
  int procedures = 0;
  int loops = 0;
  int switches = 0;
  int knowncalls = 0;
  int guessedcalls = 0;
};

// Marks procedures in the map and decides their purity. False when the user interrupted.
bool Recogniseprocedures(Analysisrun& run, Analysisresults& results);
// Adds the "Procedure data" items of procedures with a frame release or local variables. False when interrupted.
bool Addprocedureitems(Analysisrun& run, Analysisresults& results);
