// Declared services that the disassembler calls, not built yet: of the analyser, the run trace, the breakpoints and
// the display schemes. Each reports failure as its declaration says, so that callers take their error path. A service
// leaves this file when it is built; the file goes when it is empty.

#include "codec/disasm/neighbours.h"

int Getbprelname(Module*, uint32_t, int32_t, char* text, int) {
  if (text) text[0] = '\0';
  return 0;
}
const Registers* Getruntraceregisters(int) { return nullptr; }
const void* Getactivebreakpoint(uint32_t) { return nullptr; }
const Syntaxscheme* Findsyntaxscheme(int) { return nullptr; }
