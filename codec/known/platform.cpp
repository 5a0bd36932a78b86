#include "codec/known/platform.h"

namespace {

bool Nowindow(uint32_t, Windowfacts&) { return false; }
int Noobject(uint32_t) { return 0; }
int Latin1(const uint16_t* wide, int count, char* text, int size) {
  if (size <= 0) return 0;
  int length = 0;
  for (; length < count && length < size - 1; ++length) text[length] = wide[length] < 0x100 ? static_cast<char>(wide[length]) : '?';
  text[length] = '\0';
  return length;
}

}  // namespace

Knownplatform gKnownplatform = {Nowindow, Noobject, Latin1};
