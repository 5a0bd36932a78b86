// The custom exception ranges: exception codes that the debugger passes to the program (unless the option "Ignore
// custom exceptions" is off), kept in [Exceptions] of the settings file.
#pragma once

#include <cstdint>
#include <span>

struct Exceptionrange {
  uint32_t first;
  uint32_t last;  // inclusive
};

enum { MAXEXCEPTIONRANGES = 64 };

extern Exceptionrange gExceptionranges[MAXEXCEPTIONRANGES];
extern int gExceptionrangecount;

// Sorts the ranges by first and then last code and merges those that overlap; touching ranges stay apart. Returns the
// number of ranges kept at the front of `ranges`.
int Mergeexceptionranges(std::span<Exceptionrange> ranges);
