// What the processor that runs the debugger can do.
#pragma once

#include <cstdint>

enum : uint32_t {
  CPUFEATURE_SSE = 1u << 25,  // the SSE registers exist and can be read through injected code
};

// The feature bits (EDX of CPUID leaf 1), or 0 when the processor has no CPUID instruction.
uint32_t Getcpufeatures();
