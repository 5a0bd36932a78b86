// Declared services of the run trace and the profile, not built yet. Each reports failure as its declaration says,
// so that callers take their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "engine/unbuilt/unbuilt.h"
#include "engine/session/awaited.h"
#include "engine/events/awaited.h"

void Deleteruntrace() {}
void Clearprofile() {}
int Compareprofileitems(const Itemheader*, const Itemheader*, int) { return 0; }
FILE* gRuntracefile;
void Addtoruntrace(Registers*, int) {}
void Addruntracemessage(const char*) {}
extern "C" int Startruntrace(struct Registers*) { return -1; }
extern "C" int Runtracesteps(void) { return 0; }
void Scrollruntracewindow(int) {}
int Findprevruntraceip(uint32_t, int) { return -1; }
