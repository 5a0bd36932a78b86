// What every header of the plug-in interface stands on. These headers compile as C and as C++.
//
// Unless a service says otherwise: addresses are 32-bit addresses in the debuggee, texts are NUL-terminated 8-bit
// strings, and an output buffer without a size argument has room for TEXTLEN characters.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#include <windows.h>
// Relics of 16-bit Windows that would take these common words from C and C++ code.
#undef near
#undef far
#undef pascal
#else
#include "native.h"
#endif

// KARVETH_BEGIN and KARVETH_END enclose the declarations of a header: records are byte-packed and names undecorated.
#ifdef _MSC_VER
#define KARVETH_PRAGMA(text) __pragma(text)
#else
#define KARVETH_PRAGMA(text) _Pragma(#text)
#endif

#ifdef __cplusplus
#define KARVETH_BEGIN \
  extern "C" {        \
  KARVETH_PRAGMA(pack(push, 1))
#define KARVETH_END         \
  KARVETH_PRAGMA(pack(pop)) \
  }
#else
#define KARVETH_BEGIN KARVETH_PRAGMA(pack(push, 1))
#define KARVETH_END KARVETH_PRAGMA(pack(pop))
#endif

// Marks a service that karveth.exe exports. Services and callbacks are all cdecl. The export table, the import
// library and the .def file derive from this mark.
#if !defined(_WIN32)
#define KARVETH_API
#elif defined(KARVETH_EXPORTS)
#define KARVETH_API __declspec(dllexport)
#else
#define KARVETH_API __declspec(dllimport)
#endif

// Has the compiler check the arguments of a printf-like function.
#if defined(__clang__)
#define KARVETH_PRINTF(formatindex, firstindex) __attribute__((format(printf, formatindex, firstindex)))
#elif defined(__GNUC__)
#define KARVETH_PRINTF(formatindex, firstindex) __attribute__((format(gnu_printf, formatindex, firstindex)))
#else
#define KARVETH_PRINTF(formatindex, firstindex)
#endif

// Pins the size of a record that plug-ins or stored files rely on.
#if defined(_WIN32) && defined(__cplusplus)
#define KARVETH_ASSERT_SIZE(record, size) static_assert(sizeof(record) == (size), #record " has changed its layout")
#else
#define KARVETH_ASSERT_SIZE(record, size) struct Karvethunchecked
#endif

enum {
  TEXTLEN = 256,  // a text of up to 255 characters with its terminator
  PATHLEN = 260,  // a file path with its terminator
};

// An 80-bit float as the FPU stores it, without the padding that compilers give to long double.
typedef struct Float80 {
  uint8_t bytes[10];
} Float80;
