// The options that shape disassembly. They are the settings file's options (engine/settings/options.h); this adds
// what the codec needs beside them.
#pragma once

#include "engine/settings/options.h"
#include "engine/startup/startup.h"

// Values of gDisasmsyntax.
enum Disasmsyntax { SYNTAX_MASM = 0, SYNTAX_IDEAL = 1, SYNTAX_HLA = 2 };

// Whether names are written in lower case ("Lowercase disassembly").
inline bool Lowercase() { return gLowercase != 0; }

// False on the Windows 9x family, whose dangers and system thunks the disassembler names.
inline bool Windowsnt() { return gPlatform != PLATFORM_WIN9X; }
