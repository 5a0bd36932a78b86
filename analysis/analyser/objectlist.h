// The object files listed beside a module, scanned before its analysis so that the library code they hold is named.
#pragma once

#include <cstdint>
#include <span>

#include "karveth/modules.h"

// When the module's file has a ".uds" list beside it (the module's folder and name): its library names and library
// comments are deleted and every object file that the list names, one a line, is scanned against `code`, the copy of
// the module's code section. A line without folder names a file in the module's folder, one without extension an
// ".obj" file. Nothing happens without the list.
void Scanlistedobjects(Module& module, std::span<const uint8_t> code);
