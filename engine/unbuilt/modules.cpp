// Declared services of modules, not built yet. Each reports failure as its declaration says, so that callers take
// their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "karveth/modules.h"

Module* Findmodule(uint32_t) { return nullptr; }
int Getfileversion(const char*, char* version) {
  if (version) version[0] = '\0';
  return 0;
}
int Listmodules() { return -1; }
int Readmodulefile(Module*) { return -1; }
