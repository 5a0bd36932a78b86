// Services of other subsystems that the disassembler uses and whose declarations have not landed yet. Each follows
// the interface that its owner's part of the plug-in interface gives it; they move to that owner's header when it
// arrives.
#pragma once

#include <cstdint>

#include "karveth/debuginfo.h"  // Getbprelname
#include "karveth/runtrace.h"
#include "karveth/threads.h"

extern "C" {
// 0x200 when an active user INT3 breakpoint is at the address (plus 0x10000 for a run-trace mark), else 0.
int Getactivebreakpoint(uint32_t address);
}
