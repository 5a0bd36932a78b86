// The register-value emulator: the handlers that the disassembler runs after each command it decodes for the
// analyser, following constants through registers and the values pushed on the stack.
#pragma once

// Gives every emulator role of the command table its handler. Safe to call more than once.
void Installemulators();
