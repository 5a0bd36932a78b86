// Runs one command on the debugger's own processor, for commands whose effect on registers and flags is easier to
// observe than to emulate.
#pragma once

#include <cstdint>

enum { NATIVECOMMAND_MAXSIZE = 8 };

// Executes up to NATIVECOMMAND_MAXSIZE bytes of one command with EAX, ECX, EDX, EBX, EBP, ESI and EDI taken from the
// first eight dwords of `registers` (the fifth, ESP, is neither used nor changed) and EFLAGS from `flags`, and stores
// them back. The command must not touch the stack or memory that it was not given. 0, or -1 when the command is too
// long or no executable memory can be had.
int Executecommandnative(const uint8_t* command, int length, uint32_t* registers, uint32_t* flags);
