// How the value dialogs show one value in several forms and read it back from whichever form the user edits.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The forms of an integer value.
enum class Longfield {
  hexadecimal,
  signednumber,
  unsignednumber,
  character,  // one byte of a register: with `byte` 3 the top byte (bits 24..31), 0 the bottom one
};

// The mask that keeps a value of 1, 2 or 4 bytes.
uint32_t Sizemask(int size);
// The text of the field for a value of `size` bytes.
std::string Formatlongfield(Longfield field, uint32_t value, int size, int byte = 0);
// The value after the user typed `text` into the field: a number field replaces the whole value (0 when the text
// does not parse), a character field exactly its own byte. The result is masked to the size.
uint32_t Parselongfield(Longfield field, std::string_view text, uint32_t value, int size, int byte = 0);

// A character as C writes it: "\xHH", "\\", a backslash and up to three octal digits, or the code of the first
// character; 0 for an empty text or a backslash before anything else.
int Parsecharescape(std::string_view text);

// Reads hexadecimal digits from the left into the bytes (little-endian), each digit shifting the whole value left by
// four bits; blanks and tabs are skipped and the first other character ends the parse. The bytes are cleared first.
void Parsehexbytes(std::string_view text, std::span<uint8_t> bytes);
// The raw hexadecimal text of a float of 4, 8 or 10 bytes, high part first.
std::string Formathexfloat(std::span<const uint8_t> bytes);
// The FPU tag of an 80-bit value: zero, valid or special.
int Fputag(std::span<const uint8_t, 10> bytes);
