// Services of other subsystems that the disassembler uses and whose declarations have not landed yet. Each follows
// the interface that its owner's part of the plug-in interface gives it; they move to that owner's header when it
// arrives.
#pragma once

#include <cstdint>

#include "karveth/debuginfo.h"  // Getbprelname
#include "karveth/threads.h"

extern "C" {
// The registers of the run-trace step `back` steps before the newest (and those of the step before it, the command
// bytes and the comment, each when asked for): the number of command bytes copied, -1 when there is no such step.
int Getruntraceregisters(int back, Registers* registers, Registers* previous, uint8_t* command, char* comment);
// 0x200 when an active user INT3 breakpoint is at the address (plus 0x10000 for a run-trace mark), else 0.
int Getactivebreakpoint(uint32_t address);
}
