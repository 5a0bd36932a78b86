// The services of karveth/sources.h that the program shares between its own parts; plug-ins do not see them.
#pragma once

#include "analysis/sources/cache.h"
#include "karveth/sources.h"

KARVETH_BEGIN

// Copies line `line` (from 0) of the source file with the name key, tabs expanded, at most 255 characters, into a
// buffer of TEXTLEN. Its length; 0 with an empty buffer beyond the file or when the file cannot be loaded.
int Getsourceline(uint32_t namekey, uint32_t line, char* buffer);
// Searches the text for gSourcesearchtext from (*line, *column) while the line is below `linelimit`. 0 when found,
// with the place stored; 1 when not found or there is no search text; -1 for bad arguments.
int Searchsourcetext(const Sourcetext* text, uint32_t* line, int* column, uint32_t linelimit);

// The text last searched in a source or text window (the options are those of the "Find text" dialog).
extern char gSourcesearchtext[TEXTLEN];

// Shows the file (NULL: keeps the shown one) in the source window, opening it when needed, and selects the line
// (from 0). The code range shown becomes unknown; callers that know it set it with Setsourcerange. The window's
// handle, or 0 when the file cannot be loaded or the window cannot be made.
HWND Showsourcefile(const char* path, uint32_t line, int activate);
// Sets the code range of the source module in the source window: lines with code in it are marked.
void Setsourcerange(uint32_t start, uint32_t end);

// Opens or activates the Source files window. NULL when it cannot be made.
HWND Createsourcelistwindow(void);

KARVETH_END
