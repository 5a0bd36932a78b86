// Services of the CPU and dump windows that memory access relies on, declared here until their owners declare them.
#pragma once

#include <cstdint>

#include "base/range.h"
#include "engine/breakpoints/memory.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/dump.h"
#include "karveth/memory.h"
#include "karveth/modules.h"


// Of the CPU and dump windows.
enum : uint32_t { DUMPTYPE_ADDRESSES = 0x8014 };
