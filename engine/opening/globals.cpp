// The session's strings of the debuggee that the opener owns.
#include "engine/opening/opening.h"
#include "karveth/opening.h"

char gExename[PATHLEN];
char gExedir[PATHLEN];
int gDebuggingdll;
uint32_t gLoadeddll;
