// The call stack of a thread as a list, without the window.
#pragma once

#include <cstdint>

#include "karveth/callstack.h"

// Empties gCallstack and fills it for the thread (frame lines, and argument lines while they are shown).
void Listcallstack(uint32_t threadid);

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
// One step of the walk over a copy of the stack that begins at `base` (4-aligned). 0 when the next frame was found
// (slot, return address, return bytes, call, procedure, next ebp and exact filled in), 1 when none was, -1 for bad
// arguments.
int Walkstackframe(Stackframe* frame, const uint8_t* copy, uint32_t base, uint32_t size);

extern uint32_t gCallstackthread;  // the thread of the listed call stack
KARVETH_END
