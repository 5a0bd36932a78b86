// Declared services of the disassembler and of address and value formatting, not built yet. Each reports failure as
// its declaration says, so that callers take their error path. A service leaves this file when it is built; the file
// goes when it is empty.

#include <cstring>

#include "karveth/disasm.h"

uint32_t Disasm(const uint8_t*, uint32_t size, uint32_t address, const uint8_t*, Disasmresult* result, int, uint32_t) {
  if (result) {
    std::memset(result, 0, sizeof *result);
    result->address = address;
    result->commandtype = CMDCLASS_BAD;
    result->error = DISASMERROR_UNKNOWNCOMMAND;
  }
  return size ? 1 : 0;
}
int Decodecharacter(char*, uint32_t) { return 0; }
int Decodeaddress(uint32_t, uint32_t, int, char* symbol, int symbollength, char* comment) {
  if (symbol && symbollength > 0) symbol[0] = '\0';
  if (comment) comment[0] = '\0';
  return 0;
}
int Printfloat4(char* text, float) { return text ? (text[0] = '\0', 0) : 0; }
int Printfloat8(char* text, double) { return text ? (text[0] = '\0', 0) : 0; }
