// Source files: a cache of the 24 most recently used source files, read whole and split into lines, that serves the
// source window and the source lines shown beside commands; the source window, which shows the file of a code
// address and marks the lines of EIP and of breakpoints; text windows, which show any text file; and the Source files
// window, which lists the files that the debug information names.
#pragma once

#include "karveth/platform.h"

KARVETH_BEGIN

enum {
  SOURCECACHE_FILES = 24,
  SOURCEFILE_MAXSIZE = 0x1000000,  // 16 MB
};

// A loaded text file. Line i is text[offsets[i]] .. text[offsets[i + 1]], its line end included; the first
// character of each line end is replaced by a zero. A free record has an empty path.
typedef struct Sourcetext {
  char path[PATHLEN];  // as given to the loader
  uint32_t linecount;
  char* text;          // the file plus a terminating zero; NULL when empty or free
  uint32_t* offsets;   // linecount + 1 entries, the last the file size
} Sourcetext;
KARVETH_ASSERT_SIZE(Sourcetext, 272);

// Grows whenever a cache entry is loaded, moved or released.
extern uint32_t gSourcecacheversion;

// Loads the file into the record. 0 when it holds the file, also when it already held this path (compared without
// regard to case), which is then not read again; -1 on failure, with the record left free.
int Loadsourcetext(const char* path, Sourcetext* text);
// Frees the record's text and offsets and empties it. 0, or -1 for NULL.
int Freesourcetext(Sourcetext* text);
// Frees every cache entry and refreshes an open source window.
void Clearsourcecache(void);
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
// Shows the source line of a code address. show > 0 opens and activates the source window, 0 opens it without
// activating, < 0 only updates an open one. Address 0 refreshes the window. Nonzero when shown.
KARVETH_API int Showsourcefromaddress(uint32_t address, int show);
// Opens a window on a text file: "File <path>". NULL when the file cannot be loaded or the window made.
HWND Createtextfilewindow(const char* path);
// Opens or activates the Source files window. NULL when it cannot be made.
HWND Createsourcelistwindow(void);

KARVETH_END
