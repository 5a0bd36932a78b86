// Native stand-ins for what call decoding asks of neighbours that are not built yet, and of the window system. They
// are weak, so that the real services win wherever they exist: no windows, drawing objects, resources or call pairs.
#include <cstdio>
#include <cstring>
#include <string>

#include "codec/known/neighbours.h"
#include "codec/known/platform.h"
#include "engine/startup/startup.h"

#define KARVETH_WEAK __attribute__((weak))

KARVETH_WEAK uint32_t Isretaddr(uint32_t, uint32_t* destination) {
  if (destination) *destination = 0;
  return 0;
}
KARVETH_WEAK int Getresourcestring(Module*, uint32_t, char* text) {
  text[0] = '\0';
  return 0;
}
KARVETH_WEAK Callpair* gCallpairs = nullptr;
KARVETH_WEAK int gCallpaircount = 0;
KARVETH_WEAK int Findcallsfrom(uint32_t) { return gCallpaircount; }
KARVETH_WEAK int gPlatform = PLATFORM_NT;

bool Askwindow(uint32_t, Windowfacts&) { return false; }
int Askobjecttype(uint32_t) { return 0; }
int Widetoansi(const uint16_t* wide, int count, char* text, int size) {
  int length = 0;
  for (; length < count && length < size - 1; ++length) text[length] = wide[length] < 0x100 ? static_cast<char>(wide[length]) : '?';
  if (size > 0) text[length] = '\0';
  return length;
}
