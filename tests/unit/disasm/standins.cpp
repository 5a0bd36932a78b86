// Native stand-ins for services that the disassembler calls and whose owners have not built them yet. Each does the
// least its declaration allows; remove one when its owner's code or fake lands.
#include "codec/disasm/neighbours.h"
#include "karveth/memory.h"

int Getbprelname(Module*, uint32_t, int32_t, char* text, int) {
  if (text) text[0] = '\0';
  return 0;
}
int Listmemory() { return -1; }
