// The services of karveth/run.h that the program shares between its own parts; plug-ins do not see them.
#pragma once

#include "karveth/run.h"

KARVETH_BEGIN

// Continues the owed event (or undoes a pause) with a thread selection (THREADSELECTION_..., or the one thread that
// runs alone). `internal` keeps the run status and leaves the memory and pending breakpoints alone. 0 or -1.
int Resumedebuggee(int threadselection, int passexception, int saveregisters, int internal);

// Sets the run status (Runstatus) and repaints its indicator.
void Setstatus(int status);

KARVETH_END
