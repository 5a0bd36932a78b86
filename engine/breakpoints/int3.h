// The table of INT3 breakpoints (karveth/breakpoints.h), as the rest of the breakpoint code reaches it.
#pragma once

#include <cstdint>

#include "karveth/breakpoints.h"

inline constexpr uint8_t kInt3 = 0xCC;

// The record at the address, NULL when there is none.
Breakpoint* Findbreakpoint(uint32_t address);
// Whether the breakpoint's type keeps an INT3 in memory: an active user breakpoint, a one-shot or a temporary stop.
constexpr bool Wantsint3(uint32_t type) { return type & (BPTYPE_ACTIVE | BPTYPE_ONCE | BPTYPE_TEMPORARY); }
// The type a request gives an existing type (step 3 of a change): a user breakpoint's state replaces the old one,
// the stop bits are added to it.
uint32_t Requestedtype(uint32_t type, uint32_t request);
