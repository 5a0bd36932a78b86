// What the analyser knows before it looks at a single command: the user's hints, the relocated dwords, the import
// address table and the import and export directories inside the code section. Everything marked here is confirmed,
// so that the guessing phases leave it alone.
#pragma once

#include "analysis/analyser/run.h"

void Markhints(Analysisrun& run);
void Markrelocations(Analysisrun& run);
void Markimportslots(Analysisrun& run);
void Markimportdirectory(Analysisrun& run);
void Markexportdirectory(Analysisrun& run);
