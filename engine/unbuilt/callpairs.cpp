// Declared services of the analyser's call pairs, not built yet. Each reports failure as its declaration says, so that
// callers take their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "codec/known/neighbours.h"

Callpair* gCallpairs = nullptr;
int gCallpaircount = 0;
int Findcallsfrom(uint32_t) { return gCallpaircount; }
