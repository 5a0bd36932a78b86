// The log's ring, window and file, beyond the services of karveth/log.h.
#pragma once

#include <cstdio>

#include "karveth/log.h"

// The log file's name is gLogfilename of [History]; whether it is appended to, the option gAppendlog.
extern FILE* gLogfile;  // the open log file, NULL none

// (Re)creates the ring of `size` bytes (0: 256 KB; else limited to 64 KB .. 8 MB) and sets up the window's table.
// Returns 0, or -1 when the ring cannot be had; the log file then still works.
int Initlist(int size);
// Empties the ring and repaints the window.
void Clearlist();
// Closes the window and frees the ring.
void Destroylist();
