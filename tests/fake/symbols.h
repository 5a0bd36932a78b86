// The native stand-in for the system symbol handler as the line table and the debug-information driver ask it, and
// for the function-description compiler that the driver feeds. Tests set what it answers and read what it was given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/debuginfo/symbols.h"

struct Fakesymbols {
  bool byaddress = false;                 // lines can be looked up by address
  bool byname = false;                    // and by file and line
  std::vector<Symbolline> lines;          // what the handler knows; Symlinefromname matches the file name without case
  std::string modulename;                 // of the last Symlinefromname
  int addresscalls = 0;                   // Symlinefromaddress calls
  std::vector<std::string> descriptions;  // each text handed to Loadfunctiondescriptions
};

extern Fakesymbols gFakesymbols;

// Forgets what the handler knows and was given.
void Resetfakesymbols();
