// The services of karveth/threads.h that the program shares between its own parts; plug-ins do not see them.
#pragma once

#include "karveth/threads.h"

KARVETH_BEGIN

// Refreshes the CPU times of every thread; 1 when any of them changed.
int Updatethreadtimes(void);

// The Sortcallback of the threads table: the Threads window's columns.
int Comparethreads(const Itemheader* first, const Itemheader* second, int criterion);

KARVETH_END
