// The fixed pieces of code that are run inside a paused thread of the debuggee to learn what the debugging interface
// does not tell. Each begins and ends with an INT3. On entry ESI holds the address of the data area, EAX and ECX the
// values that the caller passes.
#pragma once

#include "karveth/injection.h"

enum {
  SSEDATA_SIZE = 132,  // XMM0..XMM7 of 16 bytes each, then MXCSR
  SSEDATA_MXCSR = 0x80,
  DESCRIPTORDATA_SIZE = 18,  // IDTR (6 bytes) at 0, GDTR (6 bytes) at 8, the LDT selector (2 bytes) at 16
  WINDOWPROCDATA_SIZE = 4,   // what the called function returned
};

// Stores XMM0..XMM7 and MXCSR into the data area.
extern const Injectiontemplate gReadssetemplate;
// Loads XMM0..XMM7 and MXCSR from the data area.
extern const Injectiontemplate gWritessetemplate;
// Stores the IDTR, the GDTR and the LDT selector.
extern const Injectiontemplate gDescriptortemplate;
// Calls ECX (GetWindowLongA in the debuggee) with the window handle in EAX and GWL_WNDPROC, and stores its result.
extern const Injectiontemplate gWindowproctemplate;
