// The services of karveth/threads.h that the program shares between its own parts; plug-ins do not see them.
#pragma once

#include "base/range.h"
#include "karveth/threads.h"

// Where the registers' read finds the thread's last error in its data block; empty when it is not read.
Range Lasterrorfield(const Thread& thread);

KARVETH_BEGIN

// Reads the context of every thread and decodes its registers. Returns the registers of the given thread, NULL when
// it is unknown or its context could not be read.
Registers* Readallregisters(uint32_t threadid);
// Writes back the registers of every thread that changed or steps, and the debug registers of the hardware
// breakpoints to every thread whose ones differ. With `saveprevious` the current registers become those of the
// previous stop first. 0, or -1 when a context could not be written.
int Writeallregisters(int saveprevious);
// Read and write the XMM registers and MXCSR of every thread, when the option asks for them. 0 or -1.
int Readsseregisters(void);
int Writesseregisters(void);

KARVETH_END
