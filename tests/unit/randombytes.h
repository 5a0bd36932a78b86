// Bytes with no structure, the same for the same seed on every run.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

inline std::vector<uint8_t> Randombytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}
