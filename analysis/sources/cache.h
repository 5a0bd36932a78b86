// The source-file cache: the 24 most recently used source files, entry 0 the newest.
#pragma once

#include <string_view>

#include "karveth/sources.h"

KARVETH_BEGIN

// A loaded text file. Line i is text[offsets[i]] .. text[offsets[i + 1]], its line end included; the first
// character of each line end is replaced by a zero. A free record has an empty path.
typedef struct Sourcetext {
  char path[PATHLEN];  // as given to the loader
  uint32_t linecount;
  char* text;          // the file plus a terminating zero; NULL when empty or free
  uint32_t* offsets;   // linecount + 1 entries, the last the file size
} Sourcetext;
KARVETH_ASSERT_SIZE(Sourcetext, 272);

KARVETH_END

extern Sourcetext gSourcecache[SOURCECACHE_FILES];

// Brings the file to entry 0, loading it when it is not cached. Entry 0, or NULL when the file cannot be loaded.
Sourcetext* Cachesourcefile(const char* path);
// The cache entry that still holds this text of this path, NULL once the cache released it. Changes no order.
const Sourcetext* Findcachedtext(const char* path, const char* text);
// Copies a line of the text as a comment shows it: at most 255 characters, tabs expanded to stops of 8, and with
// `skipblanks` without its leading blanks. Its length; 0 with an empty buffer beyond the text.
int Copysourceline(const Sourcetext& text, uint32_t line, bool skipblanks, char* buffer);
// The line's characters without its line end.
std::string_view Sourcelinetext(const Sourcetext& text, uint32_t line);

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
// Grows whenever a cache entry is loaded, moved or released.
extern uint32_t gSourcecacheversion;

// Loads the file into the record. 0 when it holds the file, also when it already held this path (compared without
// regard to case), which is then not read again; -1 on failure, with the record left free.
int Loadsourcetext(const char* path, Sourcetext* text);
// Frees the record's text and offsets and empties it. 0, or -1 for NULL.
int Freesourcetext(Sourcetext* text);
// Frees every cache entry and refreshes an open source window.
void Clearsourcecache(void);
KARVETH_END
