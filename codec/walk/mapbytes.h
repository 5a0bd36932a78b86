// What a byte of a module's analysis map says about the byte of code it stands for.
#pragma once

#include <cstdint>

#include "karveth/analysis.h"

// The byte starts a command: a plain one, a jump destination or a call destination.
inline bool Iscommandstart(uint8_t mapbyte) {
  const uint8_t type = mapbyte & ANA_TYPEMASK;
  return type == ANA_COMMAND || type == ANA_JUMPDEST || type == ANA_CALLDEST;
}
// The byte starts a command that a jump or a call leads to.
inline bool Isdestination(uint8_t mapbyte) {
  const uint8_t type = mapbyte & ANA_TYPEMASK;
  return type == ANA_JUMPDEST || type == ANA_CALLDEST;
}
// The byte continues a data item or a command.
inline bool Iscontinuation(uint8_t mapbyte) {
  const uint8_t type = mapbyte & ANA_TYPEMASK;
  return type == ANA_DATACONT || type == ANA_CODECONT;
}
