// Conversions between the compiler's long double and the ten bytes that records and the debuggee hold.
#pragma once

#include <cstring>

#include "karveth/platform.h"

inline long double Fromfloat80(const Float80& stored) {
  long double value = 0;
  std::memcpy(&value, stored.bytes, sizeof stored.bytes);
  return value;
}

inline Float80 Tofloat80(long double value) {
  Float80 stored;
  std::memcpy(stored.bytes, &value, sizeof stored.bytes);
  return stored;
}
