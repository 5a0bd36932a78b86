// The look-ups of the line table and the source-file table, not built yet: no lines and no paths, so that the
// source windows show files but mark no code. The file goes when the line table is built.
#include "karveth/debuginfo.h"

Sourceline* Getlinefromaddress(uint32_t) { return nullptr; }
uint32_t Getaddressfromline(uint32_t, uint32_t, const char*, uint32_t) { return 0; }
int Getsourcefilelimits(uint32_t, uint32_t*, uint32_t*) { return -1; }
int Getsourcepath(uint32_t, char* path) {
  if (path) path[0] = '\0';
  return 0;
}
