// The hit trace's per-byte change (karveth/breakpoints.h), apart from the debuggee so that it can be judged alone.
#pragma once

#include <cstdint>

#include "karveth/breakpoints.h"

// What an operation makes of one byte of the range, given its analysis byte (0 without analysis). `plant` tells
// whether the byte wants a hit-trace INT3 (when none is there yet and no breakpoint holds one); the new flag byte is
// returned. The byte's own INT3 and saved byte are the caller's.
struct Hittracechange {
  bool plant;
  bool restore;  // the planted INT3 goes: the saved byte returns to memory
  uint8_t flags;
};
Hittracechange Hittracebytechange(int operation, uint8_t flags, uint8_t analysis);
