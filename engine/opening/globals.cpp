// The session's strings of the debuggee that the opener owns.
#include "karveth/opening.h"

char gExename[PATHLEN];
char gExedir[PATHLEN];
int gDebuggingdll;
uint32_t gLoadeddll;
