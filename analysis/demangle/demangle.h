// Turning decorated symbol names into readable ones; Demanglename itself is declared in karveth/names.h.
#pragma once

#include <cstdint>

#ifdef _WIN32
#define KARVETH_WINAPI __stdcall
#else
#define KARVETH_WINAPI
#endif

// The system's undecorator of Microsoft C++ names (UnDecorateSymbolName of IMAGEHLP): writes at most `size`
// characters of the readable form of `name` and returns its length, 0 on failure.
using Undecoratefunction = uint32_t(KARVETH_WINAPI*)(const char* name, char* output, uint32_t size, uint32_t flags);

// Bound at start-up (Bindundecorator); NULL while IMAGEHLP or the function is missing, and Microsoft names then stay
// as they are.
extern Undecoratefunction gUndecoratesymbolname;

enum {
  UNDNAME_NAME_ONLY = 0x1000,  // no arguments, return type or calling convention
  UNDNAME_32_BIT_DECODE = 0x0800,
};
