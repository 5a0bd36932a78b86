// The log's ring, window and file, beyond the services of karveth/log.h.
#pragma once

#include <cstdio>

#include "karveth/log.h"

extern FILE* gLogfile;                 // the open log file, NULL none
extern char gLogfilename[PATHLEN];     // [History] "Log file"
extern int gAppendlog;                 // [Settings] "Append data to existing log file"

// (Re)creates the ring of `size` bytes (0: 256 KB; else limited to 64 KB .. 8 MB) and sets up the window's table.
// Returns 0, or -1 when the ring cannot be had; the log file then still works.
int Initlist(int size);
// Empties the ring and repaints the window.
void Clearlist();
// Closes the window and frees the ring.
void Destroylist();
