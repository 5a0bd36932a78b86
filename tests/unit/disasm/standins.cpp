// Native stand-ins for the Windows-side services that the disassembler calls. Each does the least its declaration
// allows.
#include "karveth/memory.h"

int Listmemory() { return -1; }
