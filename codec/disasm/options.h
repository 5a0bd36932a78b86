// The options that shape disassembly. They are the settings file's options (engine/settings/options.h); this adds
// what the codec needs beside them.
#pragma once

#include "engine/settings/options.h"

// Values of gDisasmsyntax.
enum Disasmsyntax { SYNTAX_MASM = 0, SYNTAX_IDEAL = 1, SYNTAX_HLA = 2 };

// True on the Windows NT family, where the dangers and thunks of the 9x family do not arise. Start-up sets it from
// the platform; natively it stays the NT family.
extern int gWindowsnt;
