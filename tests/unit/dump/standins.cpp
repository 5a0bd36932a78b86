// Native stand-ins for services of the CPU window that the dumps call and whose owner has not built them yet.
#include "views/dump/awaited.h"

int gTeststacklocked;
int Cpustacklocked() { return gTeststacklocked; }
