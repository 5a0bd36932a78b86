// The hardware breakpoint slots (karveth/breakpoints.h) as the dialog reads them.
#pragma once

#include <cstdint>

#include "karveth/breakpoints.h"

// Whether a slot holds one of run control's own stops.
constexpr bool Internalkind(uint32_t kind) { return kind >= HARDBPTYPE_STEP && kind <= HARDBPTYPE_SKIP; }
