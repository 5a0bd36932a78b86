// The DR7 value that enables the hardware breakpoint slots (karveth/breakpoints.h).
#pragma once

#include <cstdint>
#include <span>

#include "karveth/breakpoints.h"

// DR7 for the slots; with `bypassed` no slot is enabled, so that a command stopped by one can be resumed.
uint32_t Debugcontrol(std::span<const Hardbpslot, HARDBP_SLOTS> slots, bool bypassed);

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
extern Hardbpslot gHardbp[HARDBP_SLOTS];
KARVETH_END
