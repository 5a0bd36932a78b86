// The services of karveth/known.h that the program shares between its own parts; plug-ins do not see them.
#pragma once

#include "karveth/known.h"

KARVETH_BEGIN

// Compiles "<name>.arg" from the program's folder (a missing file is skipped) or, with a NULL name, the lines of
// `text`, adding to the current tables. The first error is logged with its line; what was stored before it stays.
void Loadfunctiondescriptions(const char* name, const char* text);
// Empties the database and loads the precompiled tables from the program's resources.
void Loadknownresource(void);

// The description of a function (or, in FINDKNOWN_STRUCT, of a structure), pointing at its kind byte; NULL when none.
// In FINDKNOWN_SLOT and FINDKNOWN_CODE a given buffer of TEXTLEN receives the display name; in the name modes it holds
// the name. Callers pass depth 0.
const char* Findknownfunction(uint32_t address, int mode, int depth, char* name);
// The description "StdFunc<N>" for a callee without one, N guessed from the code; NULL when it cannot be told.
const char* Findstdfunction(uint32_t calladdress, const uint8_t* command, const uint8_t* analysis, uint32_t size,
                            char* name, uint32_t callee);

// The name of the type entry (its keys follow its NUL), compared without case; NULL when none.
const Knowntype* Findknowntype(const char* name);
// 0 and the value when a type defines the named constant, 1 when types define it with different values, -1 when none.
int Findknownconstant(const char* name, uint32_t* value);

// Clears the record; returns it.
Calldecode* Initcalldecode(Calldecode* decode);
// Finds the callee of the call at `calladdress` (or the function there when `tryaddress` is set) and reads its stacked
// arguments from `stackaddress`. 0 when the callee is known.
int Preparecalldecode(Calldecode* decode, uint32_t calladdress, uint32_t callee, uint32_t stackaddress,
                      int tryaddress);
// Renders stack word `index` of a prepared call into `text` (TEXTLEN), with attributes in `mask` (TEXTLEN - 1) when
// given; with `describeonly` the argument item instead. The length, 0 when the word is no argument.
int Decodecallargument(Calldecode* decode, int index, char* text, char* mask, int describeonly);

KARVETH_END
