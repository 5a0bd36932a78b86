// Data items that the analysis marked, the names of characters and floating constants, and x86 conditions.
#include <cfenv>
#include <cmath>
#include <cstring>

#include "codec/disasm/decoder.h"
#include "codec/disasm/options.h"
#include "codec/format/floats.h"
#include "karveth/memory.h"
#include "karveth/texthelpers.h"

namespace {

// The values are the low five bits of an analysis byte: Disasm passes decode[0] & 0x1F as the type
// and Textrun masks the later bytes the same way, so a new type must stay below 32. Decodedataitem
// answers 0 for ITEM_CONTINUATION, as it does for values not listed here.
enum Itemtype {
  ITEM_BYTE = 1,
  ITEM_WORD = 2,
  ITEM_CONTINUATION = 3,
  ITEM_DWORD = 4,
  ITEM_FLOAT4 = 5,
  ITEM_SIXBYTES = 6,
  ITEM_FLOAT8 = 7,
  ITEM_QWORD = 8,
  ITEM_FLOAT10 = 9,
  ITEM_TENBYTES = 10,
  ITEM_ASCII = 11,
  ITEM_UNICODE = 12,
  ITEM_TWOFLOATS = 13,
  ITEM_FOURFLOATS = 14,
  ITEM_PLAINBYTE = 17,
};

constexpr int kDumplimit = 120;
constexpr int kTextrun = 16;
constexpr int kTabcolumn = 8;

struct Floatconstant {
  long double value;
  const char* name;
};

// Rounded to double precision, as they are stored in programs.
const Floatconstant kConstants[] = {
    {3.14159265358979323846, "PI"},       {6.28318530717958647692, "PI*2"},
    {1.57079632679489661923, "PI/2"},     {0.78539816339744830962, "PI/4"},
    {0.01745329251994329577, "PI/180"},   {0.31830988618379067154, "1/PI"},
    {0.63661977236758134308, "2/PI"},     {57.2957795130823208768, "180/PI"},
    {2.71828182845904523536, "E"},        {0.36787944117144232160, "1/E"},
    {1.44269504088896340736, "LOG2(E)"},  {0.43429448190325182765, "LOG10(E)"},
    {0.69314718055994530942, "LN(2)"},    {2.30258509299404568402, "LN(10)"},
    {1.41421356237309504880, "SQRT(2)"},  {0.70710678118654752440, "1/SQRT(2)"},
    {1.73205080756887729353, "SQRT(3)"},  {0.57735026918962576451, "1/SQRT(3)"},
    {1.25992104989487316477, "2**1/3"},   {0.79370052598409973738, "1/(2**1/3)"},
    {0.14285714285714285714, "1/7"},      {2.23606797749978969641, "SQRT(5)"},
    {3.16227766016837933200, "SQRT(10)"}, {1.61803398874989484820, "GOLDEN_RATIO"},
    {0.57721566490153286061, "GAMMA"},    {2147483647.0, "MAXLONG"},
};

// Masks the floating-point exceptions for its lifetime and restores the environment afterwards.
class Maskedfloats {
 public:
  // Saves the caller's environment, clears the exception flags and switches to non-stop mode, so
  // an overflow or inexact result in the guarded arithmetic cannot trap. The destructor puts the
  // saved state back whole, which also drops flags raised in between.
  Maskedfloats() { std::feholdexcept(&saved_); }
  ~Maskedfloats() { std::fesetenv(&saved_); }
  Maskedfloats(const Maskedfloats&) = delete;
  Maskedfloats& operator=(const Maskedfloats&) = delete;

 private:
  std::fenv_t saved_;
};

// The constant close to `value` within the relative tolerance, "-" before it for the negation; empty when none.
Text Nearconstant(long double value, long double tolerance) {
  Maskedfloats masked;
  long double low = value * (1 - tolerance), high = value * (1 + tolerance);
  // A negative value turns the bounds round: for -2 and 1e-6 low starts as -1.999998 and high as
  // -2.000002, and without the swap nothing would match.
  if (low > high) std::swap(low, high);
  for (const Floatconstant& constant : kConstants) {
    // The first entry in range wins. PI in single precision is off by about 2.8e-8 of its size,
    // well inside the 1e-6 that Floatitem allows for four bytes, so it is named "PI".
    if (constant.value >= low && constant.value <= high) return constant.name;
    if (-constant.value >= low && -constant.value <= high) return Formatted("-%s", constant.name);
  }
  return {};
}

bool Hla() { return gDisasmsyntax == SYNTAX_HLA; }

// Expects an empty builder: Makelower goes over the whole text, so it must run before the value is
// added, whose characters keep their case. The cast writes into the builder's own buffer and
// leaves the length as it was. With gTabarguments the value then starts at column 8.
void Writekeyword(Decoder& decoder, Textbuilder& text, const char* keyword, const char* hlakeyword) {
  text.add(Hla() ? hlakeyword : keyword);
  if (Lowercase()) Makelower(const_cast<char*>(text.c_str()));
  if (gTabarguments) text.padto(kTabcolumn);
  (void)decoder;
}

void Fillcolour(Decoder& decoder, int word) {
  if (!decoder.scheme) return;
  const size_t length = std::strlen(decoder.result->text);
  std::memset(decoder.result->colours, Colourbyte(decoder.scheme->operands[word]), length);
}

void Endhla(Textbuilder& text) {
  if (Hla()) text.add(';');
}

void Dumpplain(Decoder& decoder, uint32_t count, bool sixbytes) {
  Textbuilder dump(decoder.result->dump);
  for (uint32_t i = 0; i < count; i++) {
    if (dump.length() >= kDumplimit) {
      dump.add("...");
      break;
    }
    // A six-byte item is a 32-bit offset and a 16-bit selector, and the space parts them: 78 56 34
    // 12 1B 00 gives "78563412 1B00". The dump keeps memory order, while the text shows the
    // highest byte first.
    if (sixbytes && i == 4) dump.add(' ');
    dump.hex(decoder.bytes[i], 2);
  }
}

uint32_t Little(const uint8_t* bytes, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; i--) value = (value << 8) | bytes[i];
  return value;
}

// Fills the numeric fields in every mode, before any text is made. An item too short for its case,
// and types without a case here, change nothing.
void Presetconstants(Decoder& decoder, int type) {
  Disasmresult& result = *decoder.result;
  if ((type == ITEM_BYTE || type == ITEM_PLAINBYTE) && decoder.size >= 1)
    result.immediate = decoder.bytes[0];
  else if (type == ITEM_WORD && decoder.size >= 2)
    result.immediate = Little(decoder.bytes, 2);
  else if (type == ITEM_DWORD && decoder.size >= 4) {
    const uint32_t value = Little(decoder.bytes, 4);
    result.destination = result.immediate = result.addressconstant = result.jumpconstant = value;
    result.fixupbytes = 4;
  } else if (type == ITEM_SIXBYTES && decoder.size >= 4) {
    result.addressconstant = Little(decoder.bytes, 4);
  } else {
    return;
  }
  // Six-byte items leave their value in addressconstant and do not set immediate, so the zero test
  // has to look there.
  const uint32_t value = type == ITEM_SIXBYTES ? result.addressconstant : result.immediate;
  if (value == 0) result.haszero = 1;
}

uint32_t Plainitem(Decoder& decoder, uint32_t n, bool character) {
  Disasmresult& result = *decoder.result;
  const uint32_t count = std::min(n, decoder.size);
  if (!decoder.textmode()) return count;
  Dumpplain(decoder, count, n == 6);
  Textbuilder text(result.text);
  if (count < n) {
    text.add("???");
    result.error = DISASMERROR_CROSSESBLOCKEND;
    return count;
  }
  const char* keyword = n == 1    ? "DB "
                        : n == 2  ? "DW "
                        : n == 4  ? "DD "
                        : n == 6  ? "DF "
                        : n == 8  ? "DQ "
                        : n == 10 ? "DT "
                                  : "DX ";
  const char* hlakeyword = n == 1    ? "byte "
                           : n == 2  ? "word "
                           : n == 4  ? "dword "
                           : n == 6  ? "pword "
                           : n == 8  ? "qword "
                           : n == 10 ? "tbyte "
                                     : "DX ";
  Writekeyword(decoder, text, keyword, hlakeyword);
  uint32_t value = Little(decoder.bytes, static_cast<int>(std::min<uint32_t>(n, 4)));
  bool address = false;
  if (n == 4 && decoder.commentmode()) {
    // Decodeaddress writes straight into the unused end of the builder's buffer, with one
    // character kept for the terminator, and advance then takes the new characters into the
    // length. A length of 0 or less means no address text, and the plain eight digits are used.
    const int room = TEXTLEN - 1 - text.length();
    const int length =
        Decodeaddress(value, decoder.address, ADDRMODE_ENTRY | ADDRMODE_STRINGS | ADDRMODE_OFFSET | ADDRMODE_THUNKS,
                      text.tail().data(), room, result.comment);
    if (length > 0) {
      text.advance(static_cast<size_t>(length));
      address = true;
    } else {
      text.hex(value, 8);
    }
    const int32_t signedvalue = static_cast<int32_t>(value);
    // Values within 65535 of zero also get a decimal reading: FFFFFFF0 is -16 and gives
    // "FFFFFFF0=(decimal -16.)".
    if (signedvalue >= -0xFFFF && signedvalue <= 0xFFFF)
      Formattext(Textspan(result.operandinfo[0]), "%08lX=(decimal %li.)", static_cast<unsigned long>(value),
                 static_cast<long>(signedvalue));
  } else {
    for (uint32_t i = n; i-- > 0;) text.hex(decoder.bytes[i], 2);
    if (n == 1 && character && IstextA(decoder.bytes[0]))
      Formattext(Textspan(result.comment), "CHAR '%c'", decoder.bytes[0]);
  }
  Fillcolour(decoder, n == 4 && value != 0 && (address || Findmemory(value)) ? OPERAND_ADDRESS : OPERAND_CONSTANT);
  Endhla(text);
  return n;
}

uint32_t Floatitem(Decoder& decoder, uint32_t n) {
  Disasmresult& result = *decoder.result;
  const uint32_t count = std::min(n, decoder.size);
  if (!decoder.textmode()) return count;
  Dumpplain(decoder, count, false);
  Textbuilder text(result.text);
  if (count < n) {
    text.add("???");
    result.error = DISASMERROR_CROSSESBLOCKEND;
    return count;
  }
  Writekeyword(decoder, text,
               n == 4   ? "DD "
               : n == 8 ? "DQ "
                        : "DT ",
               n == 4   ? "dword "
               : n == 8 ? "qword "
                        : "tbyte ");
  if (!Hla()) text.add(Lowercase() ? "float " : "FLOAT ");
  long double value;
  long double tolerance;
  if (n == 4) {
    float single;
    std::memcpy(&single, decoder.bytes, 4);
    text.advance(static_cast<size_t>(Formatfloat4(text.tail(), single)));
    value = single;
    // The tolerance follows the width of the source: single precision rounds at about 6e-8, so
    // 1e-6 still finds the constants, and the wider formats use tighter limits that leave less
    // room for chance matches.
    tolerance = 1e-6L;
  } else if (n == 8) {
    double wide;
    std::memcpy(&wide, decoder.bytes, 8);
    text.advance(static_cast<size_t>(Formatfloat8(text.tail(), wide)));
    value = wide;
    tolerance = 1e-11L;
  } else {
    value = 0;
    std::memcpy(&value, decoder.bytes, 10);
    text.advance(static_cast<size_t>(Formatfloat10(text.tail(), value)));
    // The table holds double values, which can lie about 1e-16 of their size away from the true
    // constant, so a tolerance far below this one would miss exact ten-byte constants.
    tolerance = 1e-15L;
  }
  if (std::isfinite(value) && value != 0) {
    const Text name = Nearconstant(value, tolerance);
    if (!name.empty()) Formattext(Textspan(result.comment), "CONST %s", name.c_str());
  }
  Fillcolour(decoder, OPERAND_CONSTANT);
  Endhla(text);
  return n;
}

// Length of the text that starts at the current byte: 1 for that byte and one more for each
// continuation mark behind it, up to the limit or the end of the buffer. Types ASCII,
// continuation, continuation, dword give 3. It reads decoder.decode without a test, because Disasm
// looks for data items only when it has analysis bytes.
uint32_t Textrun(const Decoder& decoder, uint32_t limit) {
  uint32_t run = 1;
  while (run < limit && run < decoder.size && (decoder.decode[run] & 0x1F) == ITEM_CONTINUATION) run++;
  return run;
}

void Addcharacter(Textbuilder& text, uint8_t c) {
  text.add(IstextA(c) || !gAsciionlyprintable ? static_cast<char>(c) : '.');
}

uint32_t Asciiitem(Decoder& decoder) {
  Disasmresult& result = *decoder.result;
  const uint32_t run = Textrun(decoder, kTextrun);
  if (!decoder.textmode()) return run;
  Textbuilder dump(result.dump);
  for (uint32_t i = 0; i < run; i++) dump.hex(decoder.bytes[i], 2).add(' ');
  Textbuilder text(result.text);
  Writekeyword(decoder, text, "ASCII ", "ascii ");
  if (run == 1 && decoder.bytes[0] == 0) {
    text.add('0');
  } else {
    text.add('"');
    bool terminated = false;
    for (uint32_t i = 0; i < run; i++) {
      // A zero counts as the terminator just at the very end of the run: 41 42 00 gives ASCII
      // "AB",0. A zero further forward goes through Addcharacter, and a string cut at 16 bytes
      // before its end shows no ",0".
      if (decoder.bytes[i] == 0 && i == run - 1) {
        terminated = true;
        break;
      }
      Addcharacter(text, decoder.bytes[i]);
    }
    text.add('"');
    if (terminated) text.add(",0");
  }
  Fillcolour(decoder, OPERAND_CONSTANT);
  Endhla(text);
  return run;
}

uint32_t Unicodeitem(Decoder& decoder) {
  Disasmresult& result = *decoder.result;
  // Rounded down to whole two-byte units, so 5 bytes give 4. One byte alone gives 0, which
  // Decodedataitem passes on, and Disasm then decodes the byte as a command.
  const uint32_t run = Textrun(decoder, kTextrun) & ~1u;
  if (run == 0) return 0;
  if (!decoder.textmode()) return run;
  Textbuilder dump(result.dump);
  for (uint32_t i = 0; i + 1 < run; i += 2) dump.hex(decoder.bytes[i], 2).hex(decoder.bytes[i + 1], 2).add(' ');
  Textbuilder text(result.text);
  Writekeyword(decoder, text, "UNICODE ", "unicode ");
  const auto character = [&](uint32_t i) {
    return static_cast<uint16_t>(decoder.bytes[i] | (decoder.bytes[i + 1] << 8));
  };
  if (run == 2 && character(0) == 0) {
    text.add('0');
  } else {
    text.add('"');
    bool terminated = false;
    for (uint32_t i = 0; i + 1 < run; i += 2) {
      const uint16_t c = character(i);
      if (c == 0 && i + 2 == run) {
        terminated = true;
        break;
      }
      if (c == '"') text.add('"');
      Addcharacter(text, c < 256 ? static_cast<uint8_t>(c) : static_cast<uint8_t>('?'));
    }
    text.add('"');
    if (terminated) text.add(",0");
  }
  Fillcolour(decoder, OPERAND_CONSTANT);
  Endhla(text);
  return run;
}

// Puts several single-precision numbers on one DD line; n has to be a multiple of 4, and the
// callers pass 8 or 16. Unlike Floatitem it looks up no constant names.
uint32_t Floatgroup(Decoder& decoder, uint32_t n) {
  Disasmresult& result = *decoder.result;
  const uint32_t count = std::min(n, decoder.size);
  if (!decoder.textmode()) return count;
  Textbuilder dump(result.dump);
  for (uint32_t i = 0; i < count; i++) {
    if (dump.length() >= 118) {
      dump.add("...");
      break;
    }
    dump.hex(decoder.bytes[i], 2);
    if (i % 4 == 3 && i + 1 < count) dump.add(' ');
  }
  Textbuilder text(result.text);
  if (count < n) {
    text.add("???");
    result.error = DISASMERROR_CROSSESBLOCKEND;
    return count;
  }
  Writekeyword(decoder, text, "DD ", "dword ");
  if (!Hla()) text.add(Lowercase() ? "float " : "FLOAT ");
  for (uint32_t i = 0; i < n; i += 4) {
    if (i) text.add(", ");
    float value;
    std::memcpy(&value, decoder.bytes + i, 4);
    text.advance(static_cast<size_t>(Formatfloat4(text.tail(), value)));
  }
  Fillcolour(decoder, OPERAND_CONSTANT);
  Endhla(text);
  return n;
}

}  // namespace

// Returns the item's length in bytes. 0 tells Disasm that there is no data item here, and it
// decodes a command at the same place.
uint32_t Decodedataitem(Decoder& decoder, int type) {
  if (decoder.size == 0) return 0;
  Presetconstants(decoder, type);
  switch (type) {
    case ITEM_BYTE: return Plainitem(decoder, 1, true);
    case ITEM_PLAINBYTE: return Plainitem(decoder, 1, false);
    case ITEM_WORD: return Plainitem(decoder, 2, false);
    case ITEM_DWORD: return Plainitem(decoder, 4, false);
    case ITEM_SIXBYTES: return Plainitem(decoder, 6, false);
    case ITEM_QWORD: return Plainitem(decoder, 8, false);
    case ITEM_TENBYTES: return Plainitem(decoder, 10, false);
    case ITEM_FLOAT4: return Floatitem(decoder, 4);
    case ITEM_FLOAT8: return Floatitem(decoder, 8);
    case ITEM_FLOAT10: return Floatitem(decoder, 10);
    case ITEM_ASCII: return Asciiitem(decoder);
    case ITEM_UNICODE: return Unicodeitem(decoder);
    case ITEM_TWOFLOATS: return Floatgroup(decoder, 8);
    case ITEM_FOURFLOATS: return Floatgroup(decoder, 16);
    default: return 0;
  }
}

int Decodecharacter(char* text, uint32_t character) {
  if (!text) return 0;
  const uint8_t c = static_cast<uint8_t>(character);
  const char* name = nullptr;
  switch (c) {
    case 8: name = " (Backspace)"; break;
    case 9: name = " (TAB)"; break;
    case 10: name = " (Line Feed)"; break;
    case 12: name = " (Form Feed)"; break;
    case 13: name = " (Carriage Return)"; break;
    case 27: name = " (ESC)"; break;
    default:
      if (!IstextA(c)) return 0;
      return Formattext(Textspan(text), " ('%c')", c);
  }
  return Copytext(Textspan(text), name);
}

int Decodefloatconstant(char* text, long double value) {
  if (!text) return 0;
  text[0] = '\0';
  if (!std::isfinite(value) || value == 0) return 0;
  // The strict tolerance suits values of double or higher precision. A PI that was widened from
  // single precision is about 2.8e-8 off and finds no name here.
  return Copytext(Textspan(text), Nearconstant(value, 1e-15L).view());
}

int Checkcondition(int code, uint32_t eflags) {
  const bool of = eflags & 0x800, cf = eflags & 0x1, zf = eflags & 0x40, sf = eflags & 0x80, pf = eflags & 0x4;
  bool holds;
  // Bits 1 to 3 pick the test and bit 0 negates it, the way x86 numbers its conditions, so a whole
  // last opcode byte can be passed in. 0x75 (JNZ) gives case 4, zf, negated: it holds when ZF is
  // clear.
  switch (code & 0x0E) {
    case 0: holds = of; break;
    case 2: holds = cf; break;
    case 4: holds = zf; break;
    case 6: holds = cf || zf; break;
    case 8: holds = sf; break;
    case 10: holds = pf; break;
    case 12: holds = sf != of; break;
    default: holds = zf || sf != of; break;
  }
  return (code & 1) ? !holds : holds;
}
