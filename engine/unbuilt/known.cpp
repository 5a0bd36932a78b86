// Declared services of the known-function database, not built yet. Each reports failure as its declaration says, so
// that callers take their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "karveth/known.h"

int Discardknowndata(void) { return 0; }
void Loadknownresource(void) {}
void Loadfunctiondescriptions(const char*, const char*) {}
