// Declared services that the disassembler calls, not built yet: of the analyser and the run trace.
// Each reports failure as its declaration says, so that callers take their error path. A service leaves this file
// when it is built; the file goes when it is empty.

#include "codec/disasm/neighbours.h"

int Getbprelname(Module*, uint32_t, int32_t, char* text, int) {
  if (text) text[0] = '\0';
  return 0;
}
