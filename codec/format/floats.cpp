// Texts of 4-, 8- and 10-byte floats and of the packed floats of 3DNow! and SSE registers.
#include <cstring>

#include "codec/format/floats.h"

#include "base/bytes.h"
#include "base/text.h"
#include "karveth/disasm.h"

int Formatfloat4(std::span<char> span, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  if (bits == 0x7F800000) return Formattext(span, "+INF 7F800000");
  if (bits == 0xFF800000) return Formattext(span, "-INF FF800000");
  if ((bits & 0x7F800000) == 0x7F800000)
    return Formattext(span, "%cNAN %08lX", (bits & 0x80000000) ? '-' : '+', static_cast<unsigned long>(bits));
  if ((bits & 0x7FFFFFFF) == 0) return Copytext(span, "0.0");
  return Formattext(span, "%#.7g", static_cast<double>(value));
}

int Formatfloat8(std::span<char> span, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  const unsigned long high = static_cast<unsigned long>(bits >> 32),
                      low = static_cast<unsigned long>(bits & 0xFFFFFFFF);
  const bool negative = (bits >> 63) != 0;
  if ((bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull) {
    const bool infinite = (bits & 0x000FFFFFFFFFFFFFull) == 0;
    return Formattext(span, "%c%s %08lX %08lX", negative ? '-' : '+', infinite ? "INF" : "NAN", high, low);
  }
  if ((bits & 0x7FFFFFFFFFFFFFFFull) == 0) return Copytext(span, "0.0");
  return Formattext(span, "%#.16g", value);
}

int Formatfloat10(std::span<char> span, long double value) {
  uint8_t bytes[10];
  std::memcpy(bytes, &value, 10);
  const uint32_t low = Load<uint32_t>(bytes), high = Load<uint32_t>(bytes + 4);
  const unsigned exponentword = bytes[8] | (bytes[9] << 8);
  const unsigned exponent = exponentword & 0x7FFF;
  const char sign = (exponentword & 0x8000) ? '-' : '+';
  const bool integerbit = (high & 0x80000000) != 0;
  const auto lo = static_cast<unsigned long>(low), hi = static_cast<unsigned long>(high);
  if (exponent == 0x7FFF) {
    if (high == 0x80000000 && low == 0) return Formattext(span, "%cINF %04X %08lX %08lX", sign, exponentword, hi, lo);
    return Formattext(span, integerbit ? "%cNAN %04X %08lX %08lX" : "%c??? %04X %08lX %08lX", sign, exponentword, hi,
                      lo);
  }
  if (exponent != 0 && !integerbit) return Formattext(span, "%cUNORM %04X %08lX %08lX", sign, exponentword, hi, lo);
  if (exponent == 0 && high == 0 && low == 0) return Copytext(span, sign == '-' ? "-0.0" : "0.0");
  long double magnitude = value < 0 ? -value : value;
  if (magnitude > 1.0L && magnitude <= 1e10L) return Formattext(span, "%#.20Lg", value);
  if (magnitude >= 1e-5L && magnitude <= 1.0L) return Formattext(span, "%#.19Lf", value);
  return Formattext(span, "%#.19Le", value);
}

int Format3dnow(std::span<char> span, const uint8_t* value) {
  float high, low;
  std::memcpy(&low, value, 4);
  std::memcpy(&high, value + 4, 4);
  Textbuilder out(span);
  out.add(" {");
  out.advance(static_cast<size_t>(Formatfloat4(out.tail(), high)));
  out.add(", ");
  out.advance(static_cast<size_t>(Formatfloat4(out.tail(), low)));
  out.add('}');
  return out.length();
}

int Formatsse(std::span<char> span, const uint8_t* value) {
  Textbuilder out(span);
  out.add(" {");
  for (int i = 3; i >= 0; i--) {
    float part;
    std::memcpy(&part, value + 4 * i, 4);
    out.advance(static_cast<size_t>(Formatfloat4(out.tail(), part)));
    if (i) out.add(", ");
  }
  out.add('}');
  return out.length();
}

int Printfloat4(char* text, float value) { return text ? Formatfloat4(Textspan(text), value) : 0; }
int Printfloat8(char* text, double value) { return text ? Formatfloat8(Textspan(text), value) : 0; }
int Printfloat10(char* text, long double value) { return text ? Formatfloat10(Textspan(text), value) : 0; }
int Print3dnow(char* text, const uint8_t* value) { return text && value ? Format3dnow(Textspan(text), value) : 0; }
int Printsse(char* text, const uint8_t* value) { return text && value ? Formatsse(Textspan(text), value) : 0; }
