// Declared services of the code-name tables, not built yet. Each reports failure as its declaration says, so that
// callers take their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "karveth/codenames.h"

int Loadcodenames(const char*, int) { return -1; }
void Discardcodenames(void) {}
const char* Findcodename(int, uint32_t) { return nullptr; }
int Extractmessagenames(void) { return -1; }
void Compilestringdata(const char*) {}
void Compileloader(void) {}
int Extractloader(void) { return -1; }
