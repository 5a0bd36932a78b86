// How a cell drawn through its mask splits into runs of characters that share their attributes.
#pragma once

#include <cstdint>
#include <span>

#include "karveth/table.h"

constexpr bool Isglyph(uint8_t attribute) {
  return (attribute & CHARATTR_COLOUR) == 0 && (attribute & CHARATTR_GLYPH) != 0;
}

// A run's attributes: its first mask byte without the glyph bit.
constexpr uint8_t Runattribute(uint8_t attribute) {
  return Isglyph(attribute) ? static_cast<uint8_t>(attribute & ~CHARATTR_GLYPH) : attribute;
}

// The length of the run that begins at `first`. A glyph always begins a run of its own, and the characters after it
// with otherwise equal attributes continue that run.
inline int Runlength(std::span<const uint8_t> mask, int first) {
  const uint8_t attribute = Runattribute(mask[first]);
  int end = first + 1;
  while (end < static_cast<int>(mask.size()) && !Isglyph(mask[end]) && mask[end] == attribute) ++end;
  return end - first;
}
