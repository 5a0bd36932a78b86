// The branches of the debug-event handler, shared between its files.
#pragma once

#include <cstdint>

#include "karveth/platform.h"
#include "karveth/run.h"
#include "karveth/threads.h"

// One exception as the handler sees it after the common preparation.
struct Exceptionevent {
  const EXCEPTION_RECORD* record;
  Registers* registers;  // of the event thread, NULL when unknown
  uint32_t threadid;
  uint32_t address;      // A: EIP, moved back over an INT3 for breakpoints
  uint32_t back;         // bytes moved back
  int trapkind;          // the thread's armed Trapkind, now taken
};

// The breakpoint exception; returns an Eventresult.
int Onbreakpoint(Exceptionevent& event);

// Marks the registers as changed, so that the next resume writes them back.
inline void Setregisterschanged(Registers* registers) {
  if (registers) registers->changed = 1;
}

enum : uint32_t {
  DR6_HITS = 0xF,           // B0..B3
  DR6_SINGLESTEP = 0x4000,  // BS
};

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
// Judges the debug event in gDebugevent (see engine/mainloop) and writes its message. Stores the event thread's
// registers through `registers` (NULL when the thread is unknown or has just ended). Returns an Eventresult.
int Handledebugevent(Registers** registers);
// 1 when the exception is passed to the program without a stop: never during a just-in-time attach; always when
// `forced`; else only with "Ignore custom exceptions" when the code lies in a custom range.
int Isexceptionignored(uint32_t code, int forced);
KARVETH_END
