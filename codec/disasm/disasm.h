// What the rest of the program, beyond the plug-in interface, needs of the disassembler.
#pragma once

#include "karveth/disasm.h"

// An emulator handler of the analyser: updates result->known after the command in `result` (Disasm mode 2).
typedef void (*Emulator)(Disasmresult* result);

// Installs the analyser's handler for an Emulatorrole; EMU_NONE has none. Until one is installed, mode 2 forgets every
// tracked register after a command of that role.
void Setemulator(int role, Emulator handler);
