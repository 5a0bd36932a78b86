// Running a short template of machine code inside a stopped thread of the debuggee, and putting everything back:
// the way to facts that the debugging interface does not give, such as the SSE registers or another process's
// window procedures.
#pragma once

#include "karveth/platform.h"

KARVETH_BEGIN

// How the data area travels between the debugger and the debuggee (Injectiontemplate.datamode).
enum {
  INJECTDATA_COPYIN = 1,    // copied in before the run, not read back
  INJECTDATA_READBACK = 2,  // read back after the run, not copied in
  // any other value: both
};

// A piece of code to run. It begins and ends with an INT3; on entry ESI holds the address of the data area, EAX and
// ECX the values that the caller passes. Code and data together take at most 4000 bytes.
typedef struct Injectiontemplate {
  uint32_t codesize;  // bytes of code, both INT3s included
  const uint8_t* code;
  uint32_t stackbytes;  // bytes below ESP that the code may overwrite, saved and restored around the run (<= 1024)
  uint32_t datamode;    // INJECTDATA_...
} Injectiontemplate;
KARVETH_ASSERT_SIZE(Injectiontemplate, 16);

// Receives the data area as read back after the run and the ECX value given; its result becomes Injectcode's.
typedef int Injectcallback(void* data, uint32_t datasize, uint32_t ecx);

// Runs the template in the thread with ESI at the data area and EAX and ECX as given. 0 (or the callback's result)
// after a run, -1 when refused or when the run went wrong. Refused while an exception is owed to the program, since
// continuing the thread would lose it.
KARVETH_API int Injectcode(uint32_t threadid, const Injectiontemplate* code, void* data, uint32_t datasize,
                           uint32_t eax, uint32_t ecx, Injectcallback* callback);

KARVETH_END
