// Binding the system's undecorator of Microsoft C++ names.
#pragma once

#include "karveth/platform.h"

// Looks up UnDecorateSymbolName in the loaded IMAGEHLP library (NULL: none) and keeps it for Demanglename.
void Bindundecorator(HMODULE imagehlp);
