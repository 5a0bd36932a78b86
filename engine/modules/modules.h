// The engine's own side of the module table, beside the services of karveth/modules.h.
#pragma once

#include "karveth/modules.h"

// The Executable modules window's class; its window is gModulewindow.
#define MODULEWINDOW_CLASS "AMODULE"

// Whether a module at this path is a system DLL: it lies in the system directory (or, under WOW64, in the
// directory of the 32-bit system DLLs).
bool Issystempath(std::string_view path, std::string_view systemdirectory, std::string_view wow64directory);
