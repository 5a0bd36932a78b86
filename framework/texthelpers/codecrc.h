// The code CRC of a module, made independent of its load address and of its resolved imports. Calculatecrc
// (karveth/texthelpers.h) gathers the module's fixups and import slots and hands them to these.
#pragma once

#include <cstdint>
#include <span>

#include "karveth/modules.h"

// Takes `delta` off every 32-bit word under a 4-byte fixup that lies wholly in the code at `address`, as if the
// module were at its own base. The fixups are sorted by address.
void Unrelocatecode(std::span<uint8_t> code, uint32_t address, uint32_t delta, std::span<const Fixup> fixups);
// Clears the 4 bytes of each import slot that lies wholly in the code at `address`.
void Clearimportslots(std::span<uint8_t> code, uint32_t address, std::span<const uint32_t> slots);
// The CRC of the prepared code; never 0.
uint32_t Codecrc(std::span<const uint8_t> code);
