// The services of karveth/debuginfo.h that the program shares between its own parts; plug-ins do not see them.
#pragma once

#include "karveth/debuginfo.h"

KARVETH_BEGIN

// The line table, in address order.
extern Sorteddata gLinetable;

// The value given to the system symbol handler when its session was opened, NULL while none is open. Closing the
// debuggee ends the session and clears it.
extern HANDLE gSymprocess;

// Empties the source-file cache and (re)creates the line table. 0 or -1.
int Createlinetable(void);
// Removes the line records that overlap [start, end), and forgets the last answer of Getlinefromaddress.
void Deletelinerange(uint32_t start, uint32_t end);
// Nonzero when the line table holds records, or a module's lines come from the system symbol handler.
int Havelineinfo(void);

// The file on disk that a source name stands for, completed from the module's folder when it has none, in a buffer
// of PATHLEN; its length, 0 (with an empty buffer) when the key has no name.
int Getsourcepath(uint32_t namekey, char* path);
// The sort callback of the Table of source files: 1 by name and extension, 2 by path, then by module and key.
int Comparesourcefiles(const Itemheader* first, const Itemheader* second, int criterion);

// Reads a module's debug information anew: Borland data in the image, then in the ".tds" file beside it, then
// through the system symbol handler; names its procedures and data and describes its procedures' arguments. 0 when
// debug information was read; 1 when Borland data was found but damaged (nothing of it is kept); -1 when none.
int Readdebuginfo(Module* module, uint32_t debugdirectoryoffset, const char* path);
// Reads Borland debug data from a file (the image, or a ".tds" file). 0 when read; -1 when the file holds none; 1
// when it is damaged, after everything read from it was removed again.
int Readborlanddebuginfo(Module* module, uint32_t debugdirectoryoffset, const char* path);
// Reads the module's symbols, source files, lines and locals through the system symbol handler. 0 or -1.
int Readdbghelpinfo(Module* module, uint32_t unused, const char* path);

KARVETH_END
