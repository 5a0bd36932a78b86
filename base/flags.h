// Testing and changing named bits in an integer.
#pragma once

#include <cstdint>

// True when every bit of `flag` is set.
constexpr bool Hasflag(uint32_t value, uint32_t flag) { return (value & flag) == flag; }

// True when at least one bit of `flags` is set.
constexpr bool Hasany(uint32_t value, uint32_t flags) { return (value & flags) != 0; }

template <typename Integer>
constexpr void Setflag(Integer& value, uint32_t flag, bool on = true) {
  value = static_cast<Integer>(on ? value | flag : value & ~flag);
}

template <typename Integer>
constexpr void Clearflag(Integer& value, uint32_t flag) {
  Setflag(value, flag, false);
}
