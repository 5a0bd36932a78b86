#include "engine/lowlevel/crc.h"

#include <array>

namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7;

constexpr std::array<uint32_t, 256> Maketable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t index = 0; index < table.size(); ++index) {
    uint32_t crc = index << 24;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000 ? crc << 1 ^ kPolynomial : crc << 1;
    table[index] = crc;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrctable = Maketable();

}  // namespace

uint32_t Blockcrc(const void* data, uint32_t length) {
  uint32_t crc = 0xFFFFFFFF;
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (uint32_t index = 0; index < length; ++index) crc = crc << 8 ^ kCrctable[(crc >> 24) ^ bytes[index]];
  return crc;
}
