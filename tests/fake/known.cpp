// Native stand-ins for what call decoding asks of neighbours that are not built yet, and of the window system. They
// are weak, so that the real services win wherever they exist: a small decoder of the call and jump forms that the
// tests use, and no windows, drawing objects, resources or call pairs.
#include <cstdio>
#include <cstring>
#include <string>

#include "codec/known/neighbours.h"
#include "codec/known/platform.h"
#include "engine/startup/startup.h"
#include "karveth/disasm.h"

#define KARVETH_WEAK __attribute__((weak))

KARVETH_WEAK uint32_t Disasm(const uint8_t* bytes, uint32_t size, uint32_t address, const uint8_t*,
                             Disasmresult* result, int, uint32_t) {
  std::memset(result, 0, sizeof *result);
  result->address = address;
  result->commandtype = CMDCLASS_BAD;
  if (size >= 5 && (bytes[0] == 0xE8 || bytes[0] == 0xE9)) {
    std::memcpy(&result->destination, bytes + 1, 4);
    result->destination += address + 5;
    result->commandtype = bytes[0] == 0xE8 ? CMDCLASS_CALL : CMDCLASS_JMP;
    return 5;
  }
  if (size >= 6 && bytes[0] == 0xFF && (bytes[1] == 0x15 || bytes[1] == 0x25)) {
    std::memcpy(&result->infoaddress[0], bytes + 2, 4);
    result->infovalid[0] = 1;
    result->commandtype = bytes[1] == 0x15 ? CMDCLASS_CALL : CMDCLASS_JMP;
    return 6;
  }
  result->error = DISASMERROR_UNKNOWNCOMMAND;
  return size ? 1 : 0;
}
KARVETH_WEAK int Decodecharacter(char* text, uint32_t character) {
  const char c = static_cast<char>(character & 0xFF);
  if (c < 0x20 || c > 0x7E) return 0;
  return std::strlen(std::strcat(text, (std::string(" ('") + c + "')").c_str())) ? 6 : 0;
}
KARVETH_WEAK int Decodeaddress(uint32_t address, uint32_t, int, char* symbol, int symbollength, char* comment) {
  if (comment) comment[0] = '\0';
  return snprintf(symbol, symbollength, "%08X", address);
}
KARVETH_WEAK int Printfloat4(char* text, float value) { return snprintf(text, TEXTLEN, "%g", value); }
KARVETH_WEAK int Printfloat8(char* text, double value) { return snprintf(text, TEXTLEN, "%g", value); }
KARVETH_WEAK uint32_t Isretaddr(uint32_t, uint32_t* destination) {
  if (destination) *destination = 0;
  return 0;
}
KARVETH_WEAK int Getresourcestring(Module*, uint32_t, char* text) {
  text[0] = '\0';
  return 0;
}
KARVETH_WEAK Callpair* gCallpairs = nullptr;
KARVETH_WEAK int gCallpaircount = 0;
KARVETH_WEAK int Findcallsfrom(uint32_t) { return gCallpaircount; }
KARVETH_WEAK int gPlatform = PLATFORM_NT;

bool Askwindow(uint32_t, Windowfacts&) { return false; }
int Askobjecttype(uint32_t) { return 0; }
int Widetoansi(const uint16_t* wide, int count, char* text, int size) {
  int length = 0;
  for (; length < count && length < size - 1; ++length) text[length] = wide[length] < 0x100 ? static_cast<char>(wide[length]) : '?';
  if (size > 0) text[length] = '\0';
  return length;
}
