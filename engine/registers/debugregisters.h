// The four hardware breakpoint slots that drive DR0..DR3 of every thread, and the DR7 value that enables them.
#pragma once

#include <cstdint>
#include <span>

// The kind of a slot.
enum Hardbptype : uint32_t {
  HARDBPTYPE_FREE = 0,
  HARDBPTYPE_EXEC = 1,
  HARDBPTYPE_ACCESS = 2,
  HARDBPTYPE_WRITE = 3,
  HARDBPTYPE_IO = 4,
  HARDBPTYPE_STEP = 5,  // run control's one-shot stops
  HARDBPTYPE_RUNTO = 6,
  HARDBPTYPE_SKIP = 7,
};

struct Hardbpslot {
  uint32_t address;
  uint32_t size;  // 1, 2 or 4
  uint32_t kind;  // Hardbptype
};

enum { HARDBP_SLOTS = 4 };

// Slot j drives DRj.
extern Hardbpslot gHardbp[HARDBP_SLOTS];

// DR7 for the slots; with `bypassed` no slot is enabled, so that a command stopped by one can be resumed.
uint32_t Debugcontrol(std::span<const Hardbpslot, HARDBP_SLOTS> slots, bool bypassed);
