// The engine's own side of the module table, beside the services of karveth/modules.h.
#pragma once

#include "base/bytes.h"
#include "karveth/modules.h"

// The Executable modules window's class; its window is gModulewindow.
#define MODULEWINDOW_CLASS "AMODULE"

// Whether a module file is one of the platform's own DLLs whatever its path: under Wine the built-in DLLs, some of
// which load from Wine's library folder rather than the system directory, say so in their DOS stub.
bool Isplatformbuiltin(Byteview file);
// Whether a module at this path is a system DLL: it lies in the system directory (or, under WOW64, in the
// directory of the 32-bit system DLLs).
bool Issystempath(std::string_view path, std::string_view systemdirectory, std::string_view wow64directory);
