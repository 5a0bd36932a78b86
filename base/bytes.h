// Little-endian values in memory whose bounds the caller has checked. Outside bytes go through Bytereader instead.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

using Byteview = std::span<const uint8_t>;

inline constexpr uint32_t kBytevalues = 256;  // the values that a byte can hold

template <typename Value>
Value Load(const void* source) {
  static_assert(std::is_trivially_copyable_v<Value>);
  Value value;
  std::memcpy(&value, source, sizeof value);
  return value;
}

template <typename Value>
void Store(void* destination, std::type_identity_t<Value> value) {
  static_assert(std::is_trivially_copyable_v<Value>);
  std::memcpy(destination, &value, sizeof value);
}

// The bytes that a record consists of.
template <typename Record>
Byteview Bytesof(const Record& record) {
  static_assert(std::is_trivially_copyable_v<Record>);
  return {reinterpret_cast<const uint8_t*>(&record), sizeof record};
}
