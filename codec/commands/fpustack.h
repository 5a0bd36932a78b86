// The FPU's registers as the commands see them: ST0..ST7 count from the top of a ring of eight.
#pragma once

#include "karveth/threads.h"

// The physical register (an index of Registers.fpu and .fputags) that ST`index` is.
inline int Physicalfpu(const Registers& registers, int index) { return (index + registers.fputop) & 7; }
