// What call decoding asks of the system about the debuggee's handles: windows and drawing objects belong to the
// window system, which answers for any process. The Windows build asks it; elsewhere nothing is known.
#pragma once

#include <cstdint>

#include "karveth/platform.h"

struct Windowfacts {
  char text[TEXTLEN];      // empty when none
  char classname[TEXTLEN]; // empty when none
  uint32_t procedure;      // 0 when unknown
  uint32_t parent;         // 0 when none
};

// True when the handle names a window; what is known of it goes to `facts`.
bool Askwindow(uint32_t handle, Windowfacts& facts);
// The kind of drawing object (1 pen ... 13 enhanced metafile), or 0 when the handle is none.
int Askobjecttype(uint32_t handle);
// A UTF-16 text in the ANSI code page, at most `size` - 1 bytes and a terminator; the length.
int Widetoansi(const uint16_t* wide, int count, char* text, int size);
