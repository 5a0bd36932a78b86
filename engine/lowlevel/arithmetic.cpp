#include "engine/lowlevel/arithmetic.h"

uint32_t Divide64(uint32_t low, uint32_t high, uint32_t divisor) {
  if (divisor == 0) return 0;
  if (high >= divisor) return 0xFFFFFFFF;
  return static_cast<uint32_t>((uint64_t{high} << 32 | low) / divisor);
}
