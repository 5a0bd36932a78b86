#include "framework/dialogs/valuefields.h"

#include <cstdio>
#include <cstdlib>

#include "karveth/dialogs.h"
#include "karveth/texthelpers.h"

namespace {

int Hexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Isblank(char c) { return c == ' ' || c == '\t'; }

// strtoul/strtol read as the C library's "%lX", "%li" and "%lu" do: leading blanks, an optional sign, the digits.
uint32_t Parsenumber(std::string_view text, int base, bool signedvalue) {
  const std::string copy(text.substr(0, 255));
  const char* start = copy.c_str();
  char* end = nullptr;
  if (signedvalue) {
    const long long value = std::strtoll(start, &end, base);
    return end == start ? 0 : static_cast<uint32_t>(value);
  }
  const unsigned long long value = std::strtoull(start, &end, base);
  return end == start ? 0 : static_cast<uint32_t>(value);
}

int Byteshift(int byte) { return 8 * byte; }

}  // namespace

uint32_t Sizemask(int size) {
  switch (size) {
    case 1: return 0xFF;
    case 2: return 0xFFFF;
    default: return 0xFFFFFFFF;
  }
}

std::string Formatlongfield(Longfield field, uint32_t value, int size, int byte) {
  char text[32];
  value &= Sizemask(size);
  switch (field) {
    case Longfield::hexadecimal:
      std::snprintf(text, sizeof(text), "%0*X", 2 * size, static_cast<unsigned>(value));
      break;
    case Longfield::signednumber:
      // A byte shows its value 0..255; words and doublewords their signed value.
      if (size == 2) std::snprintf(text, sizeof(text), "%i", static_cast<int16_t>(value));
      else if (size == 4) std::snprintf(text, sizeof(text), "%i", static_cast<int32_t>(value));
      else std::snprintf(text, sizeof(text), "%u", static_cast<unsigned>(value));
      break;
    case Longfield::unsignednumber:
      std::snprintf(text, sizeof(text), "%u", static_cast<unsigned>(value));
      break;
    case Longfield::character: {
      const int code = static_cast<int>((value >> Byteshift(byte)) & 0xFF);
      if (IstextA(code)) std::snprintf(text, sizeof(text), "%c", code);
      else std::snprintf(text, sizeof(text), "\\x%02X", code);
      break;
    }
  }
  return text;
}

uint32_t Parselongfield(Longfield field, std::string_view text, uint32_t value, int size, int byte) {
  switch (field) {
    case Longfield::hexadecimal: value = Parsenumber(text, 16, false); break;
    case Longfield::signednumber: value = Parsenumber(text, 0, true); break;  // "%li" reads 0x and 0 prefixes
    case Longfield::unsignednumber: value = Parsenumber(text, 10, false); break;
    case Longfield::character: {
      const uint32_t shift = Byteshift(byte);
      const uint32_t code = static_cast<uint32_t>(Parsecharescape(text)) & 0xFF;
      value = (value & ~(0xFFu << shift)) | (code << shift);
      break;
    }
  }
  return value & Sizemask(size);
}

int Parsecharescape(std::string_view text) {
  if (text.empty()) return 0;
  if (text[0] != '\\') return static_cast<unsigned char>(text[0]);
  if (text.size() >= 2 && (text[1] == 'x' || text[1] == 'X')) {
    int value = 0;
    for (size_t i = 2; i < text.size() && i < 4 && Hexdigit(text[i]) >= 0; i++) value = value * 16 + Hexdigit(text[i]);
    return value;
  }
  if (text.size() >= 2 && text[1] == '\\') return '\\';
  int value = 0;
  for (size_t i = 1; i < text.size() && i < 4 && text[i] >= '0' && text[i] <= '7'; i++) value = value * 8 + (text[i] - '0');
  return value;
}

void Parsehexbytes(std::string_view text, std::span<uint8_t> bytes) {
  std::fill(bytes.begin(), bytes.end(), uint8_t{0});
  for (const char c : text) {
    if (Isblank(c)) continue;
    const int digit = Hexdigit(c);
    if (digit < 0) break;
    for (size_t i = bytes.size(); i-- > 0;) {
      const uint8_t below = i > 0 ? bytes[i - 1] >> 4 : static_cast<uint8_t>(digit);
      bytes[i] = static_cast<uint8_t>((bytes[i] << 4) | below);
    }
  }
}

std::string Formathexfloat(std::span<const uint8_t> bytes) {
  const auto dword = [&](size_t at) {
    return static_cast<unsigned>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                 static_cast<uint32_t>(bytes[at + 3]) << 24);
  };
  char text[40];
  if (bytes.size() == 4) std::snprintf(text, sizeof(text), "%08X", dword(0));
  else if (bytes.size() == 8) std::snprintf(text, sizeof(text), "%08X %08X", dword(4), dword(0));
  else if (bytes.size() == 10)
    std::snprintf(text, sizeof(text), "%04X %08X %08X", static_cast<unsigned>(bytes[8] | bytes[9] << 8), dword(4),
                  dword(0));
  else text[0] = '\0';
  return text;
}

int Fputag(std::span<const uint8_t, 10> bytes) {
  const unsigned exponent = (bytes[8] | bytes[9] << 8) & 0x7FFF;
  bool mantissazero = true;
  for (int i = 0; i < 8; i++) mantissazero = mantissazero && bytes[i] == 0;
  if (exponent == 0 && mantissazero) return FPUTAG_ZERO;
  const bool integerbit = (bytes[7] & 0x80) != 0;
  if (exponent != 0 && exponent != 0x7FFF && integerbit) return FPUTAG_VALID;
  return FPUTAG_SPECIAL;
}
