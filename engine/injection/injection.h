// Running a short template of machine code inside a stopped thread of the debuggee, and putting everything back.
#pragma once

#include <cstdint>

#include "engine/lowlevel/injection.h"

// Receives the data area as read back after the run and the ECX value given; its result becomes Injectcode's.
using Injectcallback = int(void* data, uint32_t datasize, uint32_t ecx);

// Runs the template in the thread with ESI at the data area and EAX and ECX as given. 0 (or the callback's result)
// after a run, -1 when refused or when the run went wrong. Refused while an exception is owed to the program, since
// continuing the thread would lose it.
int Injectcode(uint32_t threadid, const Injectiontemplate* code, void* data, uint32_t datasize, uint32_t eax,
               uint32_t ecx, Injectcallback* callback);
