// What the References, Call tree and Names windows do alike: breakpoints on every address of a list at once (all
// references to a name, all calls into a procedure).
#pragma once

#include <cstdint>
#include <span>

#include "karveth/platform.h"

enum class Breakeverywhere { set, log, remove };

// What a command on every address did: set breakpoints, or (also when the logging dialog was answered so that the
// breakpoint neither pauses nor logs) removed them.
struct Breakeverywherecount {
  bool removal;
  int count;
};

// Applies the command to every address, asking once for the condition of a logging breakpoint (the dialog at the
// point, in the font).
Breakeverywherecount Applyeverywhere(std::span<const uint32_t> addresses, Breakeverywhere command, int font,
                                     POINT point);
// The same under the wait cursor, then reports on the status line (`nonetext` when there was nothing to set) and has
// every window redrawn.
void Breakeverywhereat(std::span<const uint32_t> addresses, Breakeverywhere command, const char* nonetext, int font,
                       POINT point);
