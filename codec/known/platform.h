// What call decoding asks of the system about the debuggee's handles: windows and drawing objects belong to the
// window system, which answers for any process. The Windows build installs the real questions when it starts; until
// then, and in native builds, no window or object is known and wide text maps to Latin-1.
#pragma once

#include <cstdint>

#include "karveth/platform.h"

struct Windowfacts {
  char text[TEXTLEN];       // empty when none
  char classname[TEXTLEN];  // empty when none
  uint32_t procedure;       // 0 when unknown
  uint32_t parent;          // 0 when none
};

struct Knownplatform {
  // True when the handle names a window; what is known of it goes to `facts`.
  bool (*askwindow)(uint32_t handle, Windowfacts& facts);
  // The kind of drawing object (1 pen ... 13 enhanced metafile), or 0 when the handle is none.
  int (*askobjecttype)(uint32_t handle);
  // A UTF-16 text in the ANSI code page, at most `size` - 1 bytes and a terminator; the length.
  int (*widetoansi)(const uint16_t* wide, int count, char* text, int size);
};
extern Knownplatform gKnownplatform;

inline bool Askwindow(uint32_t handle, Windowfacts& facts) { return gKnownplatform.askwindow(handle, facts); }
inline int Askobjecttype(uint32_t handle) { return gKnownplatform.askobjecttype(handle); }
inline int Widetoansi(const uint16_t* wide, int count, char* text, int size) {
  return gKnownplatform.widetoansi(wide, count, text, size);
}
