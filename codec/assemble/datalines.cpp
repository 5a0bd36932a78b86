#include <cfenv>
#include <cstring>

#include "codec/assemble/assemble.h"
#include "codec/tokens/fpuscope.h"
#include "codec/tokens/tokens.h"
#include "karveth/expression.h"

namespace {

bool Inrange(int kind, int itemsize, uint32_t value) {
  if (itemsize > 2) return true;
  const uint32_t highest = itemsize == 1 ? 0xFF : 0xFFFF;
  if (kind == TOKEN_INTEGER) return value <= highest;
  const int32_t signedvalue = static_cast<int32_t>(value);
  const int32_t lowest = itemsize == 1 ? -128 : -32768;
  return signedvalue >= lowest && signedvalue <= static_cast<int32_t>(highest);
}

// Stores an integer item; a negative decimal fills the bytes beyond the first four with ones.
void Storeinteger(uint8_t* item, int kind, int itemsize, uint32_t value) {
  const bool negative = kind == TOKEN_DECIMAL && static_cast<int32_t>(value) < 0;
  for (int i = 0; i < itemsize; i++) item[i] = i < 4 ? static_cast<uint8_t>(value >> (8 * i)) : negative ? 0xFF : 0;
}

// Stores a float item; an error text or nullptr.
const char* Storefloat(uint8_t* item, int itemsize) {
  long double value = 0;
  std::memcpy(&value, gTokenfloat.bytes, sizeof gTokenfloat.bytes);
  if (itemsize == 10) {
    std::memcpy(item, gTokenfloat.bytes, 10);
    return nullptr;
  }
  if (itemsize != 4 && itemsize != 8) return "Unsupported size of floating constant";
  const Maskedfpu masked;
  std::feclearexcept(FE_ALL_EXCEPT);
  if (itemsize == 4) {
    const float single = static_cast<float>(value);
    std::memcpy(item, &single, 4);
  } else {
    const double twice = static_cast<double>(value);
    std::memcpy(item, &twice, 8);
  }
  if (std::fetestexcept(FE_INVALID | FE_OVERFLOW)) return "FPU error during conversion detected";
  return nullptr;
}

}  // namespace

int Assembledata(const char* text, int itemsize, Asmmodel* model, int attempt, char* message) {
  if (attempt & ASMATTEMPT_NUMBER) return 0;
  uint8_t bytes[ASM_CODESIZE] = {};
  int total = 0;
  Gettoken(0);
  for (;;) {
    if (gTokenkind == TOKEN_ERROR) return Asmfailure(text, message, gTokenerror);
    if (gTokenkind == TOKEN_ANYCONST) return Asmfailure(text, message, "Undefined constant is not allowed");
    const bool integer = gTokenkind == TOKEN_INTEGER || gTokenkind == TOKEN_DECIMAL;
    if (!integer && gTokenkind != TOKEN_FLOAT) return Asmfailure(text, message, "Constant expected");
    if (total + itemsize > ASM_CODESIZE) return Asmfailure(text, message, "Total size is limited to 16 bytes");
    if (integer) {
      if (!Inrange(gTokenkind, itemsize, gTokenvalue)) return Asmfailure(text, message, "Constant is out of range");
      Storeinteger(bytes + total, gTokenkind, itemsize, gTokenvalue);
    } else if (const char* error = Storefloat(bytes + total, itemsize)) {
      return Asmfailure(text, message, error);
    }
    total += itemsize;
    Gettoken(0);
    if (gTokenkind == TOKEN_END) break;
    if (gTokenkind == TOKEN_OPERATOR && gTokenvalue == ',') Gettoken(0);
  }
  std::memcpy(model->code, bytes, sizeof model->code);
  std::memset(model->mask, 0, sizeof model->mask);
  std::memset(model->mask, 0xFF, static_cast<size_t>(total));
  model->length = total;
  Copycomment(message);
  return total;
}
