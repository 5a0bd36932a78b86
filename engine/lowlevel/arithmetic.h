// Arithmetic that the 32-bit program needs beyond its word size.
#pragma once

#include <cstdint>

// The unsigned quotient of high:low by the divisor; 0 for a divisor of 0, and 0xFFFFFFFF when the quotient does not
// fit 32 bits (the high dword is not below the divisor).
uint32_t Divide64(uint32_t low, uint32_t high, uint32_t divisor);
