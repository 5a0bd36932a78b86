// Services of other subsystems that the disassembler uses and whose declarations have not landed yet. Each follows
// the interface that its owner publishes; they move to that owner's header when it arrives.
#pragma once

#include <cstdint>

#include "karveth/schemes.h"
#include "karveth/threads.h"

// The name of the debug-information local variable or argument at an EBP offset in the procedure that holds
// `address`; its length, 0 when none or when the buffer is 15 characters or less. NULL means the module of the address.
int Getbprelname(struct Module* module, uint32_t address, int32_t offset, char* text, int textlength);
// The registers of the run-trace step `back` steps before the newest, NULL when there is none.
const Registers* Getruntraceregisters(int back);
// The active INT3 breakpoint at the address, NULL when none.
const void* Getactivebreakpoint(uint32_t address);
// The syntax highlighting scheme 1 to 4, NULL for 0 or an unknown index.
const Syntaxscheme* Findsyntaxscheme(int index);
