// Native stand-ins for services that the disassembler calls and whose owners have not built them yet. Each does the
// least its declaration allows; remove one when its owner's code or fake lands.
#include <cstdio>

#include "codec/disasm/neighbours.h"
#include "karveth/codenames.h"
#include "karveth/memory.h"
#include "karveth/texthelpers.h"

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

int IstextA(int c) {
  c &= 0xFF;
  if (c >= 0x20 && c < 0x7F) {
    const bool letter = (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == ' ';
    return letter ? CHARCLASS_TEXT : CHARCLASS_TEXT | CHARCLASS_PUNCTUATION;
  }
  return c == '\t' || c == '\n' || c == '\r' ? CHARCLASS_TEXT | CHARCLASS_PUNCTUATION : 0;
}
int IstextW(uint16_t c) { return c < 256 && IstextA(c); }
int Stringtotext(const char* data, int length, char* text, int textlength) {
  if (!data || !text || length <= 0 || textlength <= 11) return 0;
  int out = 0;
  text[out++] = '"';
  for (int i = 0; i < length && data[i] != '\0' && out < textlength - 5; i++) text[out++] = data[i];
  text[out++] = '"';
  text[out] = '\0';
  return out;
}
