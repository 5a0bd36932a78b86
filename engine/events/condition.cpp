#include "engine/events/condition.h"

#include <cstring>

namespace {

constexpr int kTypemask = 0x1F;

bool Allzero(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (bytes[i]) return false;
  return true;
}

}  // namespace

bool Conditionholds(const Exprresult& result) {
  switch (result.datatype & kTypemask) {
    case EXPRTYPE_UNSIGNED: return !Allzero(result.value, 4);
    case EXPRTYPE_QWORD: return !Allzero(result.value, 8);
    // A float is zero when its significand is; the sign and exponent of +0.0 and -0.0 do not count.
    case EXPRTYPE_FLOAT: return !Allzero(result.value, 8);
    default: break;
  }
  if (result.kind == EXPR_ASCII || result.kind == EXPR_UNICODE) return result.text[0] != '\0';
  return true;
}
