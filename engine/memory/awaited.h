// Services of the CPU and dump windows that memory access relies on, declared here until their owners declare them.
#pragma once

#include <cstdint>

#include "base/range.h"
#include "engine/breakpoints/memory.h"
#include "karveth/breakpoints.h"
#include "karveth/dump.h"
#include "karveth/memory.h"
#include "karveth/modules.h"

// Of the CPU window: the backup copy of a memory block went away, and its panes are to drop their pointer to it.
void Updatecpubackup(Memoryblock* block);

// Of the CPU and dump windows.
enum : int32_t {
  CPUMODE_PUSHCODEPLACE = 0x1,
  CPUMODE_VIEWBYCOMMAND = 0x100,
};
enum : uint32_t { DUMPTYPE_ADDRESSES = 0x8014 };
// Shows a thread and addresses in the CPU window; 0 keeps what it shows.
void Setcpu(uint32_t threadid, uint32_t code, uint32_t dump, uint32_t stack, int32_t mode);
