// Text helpers shared by the disassembler, the analyser, the dumps and the dialogs: which bytes count as text, how a
// byte string is shown as a quoted text, and the code CRC of a module.
#pragma once

#include "karveth/platform.h"

KARVETH_BEGIN

typedef struct Module Module;

// Classes of a byte. What IstextA returns is made of these bits.
enum {
  CHARCLASS_TEXT = 0x01,         // a text character
  CHARCLASS_NATIONAL = 0x02,     // a text character when national letters are allowed
  CHARCLASS_PUNCTUATION = 0x10,  // punctuation or line control
};

// The class of the low byte of `c` reduced to what counts as text: CHARCLASS_TEXT, plus CHARCLASS_NATIONAL when
// "Allow diacritical symbols" is on. 0 when the byte is no text character. With national letters allowed, 2 alone
// marks a national letter.
KARVETH_API int IstextA(int c);
// Nonzero when the UTF-16 character is below 256 and a text character; national letters never count.
KARVETH_API int IstextW(uint16_t c);

// Renders `length` bytes as a quoted text in the style of "String decoding" (0 plain, 1 assembler, 2 backslash
// escapes), ending at a NUL byte. Returns the length of the terminated text in `text`; it always ends with the
// closing quote, and with "..." when the data did not fit. 0 when data or text is NULL, the length is 0 or less, or
// `textlength` is 11 or less.
KARVETH_API int Stringtotext(const char* data, int length, char* text, int textlength);

// The CRC of `size` bytes of code at `address` that does not depend on the load address or on resolved imports:
// the 32-bit words under the module's fixups are reduced by `delta`, and its import slots read as 0. `copy` holds the
// bytes (and is modified), or is NULL to read them from the debuggee. Never 0 for a readable range; 0 for size 0 or
// when the bytes cannot be read.
KARVETH_API uint32_t Calculatecrc(uint8_t* copy, uint32_t address, uint32_t size, Module* module, uint32_t delta);

KARVETH_END
