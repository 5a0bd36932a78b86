// The code analyser: decides for every byte of a module's code section whether it is a command, data or text, and
// leaves what it found in the records of karveth/analysis.h (the map, the jump references, the procedure and switch
// items) and in the name table.
#pragma once

#include "karveth/platform.h"

KARVETH_BEGIN

struct Module;

// Analyses the code section of the module. 0 when it was analysed, and also 0, with nothing changed, when the module
// has no code or fewer than 8 bytes of it. -1 for a NULL module, a failed read, no memory, a refusal of a code section
// that looks compressed, and an interruption by the user; after a refusal or an interruption the module is left
// unanalysed (its map is freed).
KARVETH_API int Analysecode(struct Module* module);

KARVETH_END
