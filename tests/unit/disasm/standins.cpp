// Native stand-ins for services that the disassembler calls and whose owners have not built them yet. Each does the
// least its declaration allows; remove one when its owner's code or fake lands.
#include <cstdio>

#include "codec/disasm/neighbours.h"
#include "karveth/codenames.h"
#include "karveth/memory.h"

int Getbprelname(Module*, uint32_t, int32_t, char* text, int) {
  if (text) text[0] = '\0';
  return 0;
}
const Registers* Getruntraceregisters(int) { return nullptr; }
const void* Getactivebreakpoint(uint32_t) { return nullptr; }
Syntaxscheme gTestscheme;
const Syntaxscheme* Findsyntaxscheme(int index) { return index == 1 ? &gTestscheme : nullptr; }
const char* Findcodename(int, uint32_t) { return nullptr; }
int Listmemory() { return -1; }
