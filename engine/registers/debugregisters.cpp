#include "engine/registers/debugregisters.h"

// The slots are kept beside the DR7 encoding that every write of the registers uses.
Hardbpslot gHardbp[HARDBP_SLOTS];

namespace {

constexpr uint32_t kAlwaysset = 0x400;
constexpr uint32_t kLocalexact = 0x100;
constexpr uint32_t kAccessshift = 16;
constexpr uint32_t kLengthshift = 18;

// The two access bits of a kind: 00 execute, 01 write, 10 port I/O, 11 read or write.
constexpr uint32_t Accessbits(uint32_t kind) {
  switch (kind) {
    case HARDBPTYPE_ACCESS: return 3;
    case HARDBPTYPE_WRITE: return 1;
    case HARDBPTYPE_IO: return 2;
    default: return 0;
  }
}

constexpr uint32_t Lengthbits(uint32_t size) { return size == 2 ? 1 : size == 4 ? 3 : 0; }

}  // namespace

uint32_t Debugcontrol(std::span<const Hardbpslot, HARDBP_SLOTS> slots, bool bypassed) {
  uint32_t dr7 = kAlwaysset;
  if (bypassed) return dr7;
  for (uint32_t j = 0; j < HARDBP_SLOTS; ++j) {
    const Hardbpslot& slot = slots[j];
    if (slot.kind == HARDBPTYPE_FREE) continue;
    dr7 |= 1u << (2 * j);
    const uint32_t access = Accessbits(slot.kind);
    dr7 |= access << (kAccessshift + 4 * j);
    if (access != 0) dr7 |= kLocalexact;
    // Execution breaks need length 00 whatever the slot's size says.
    if (access != 0) dr7 |= Lengthbits(slot.size) << (kLengthshift + 4 * j);
  }
  return dr7;
}
