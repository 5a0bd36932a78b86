// Native stand-ins for services that the disassembler calls and whose owners have not built them yet. Each does the
// least its declaration allows; remove one when its owner's code or fake lands.
#include "codec/disasm/neighbours.h"
#include "karveth/memory.h"

int Listmemory() { return -1; }
