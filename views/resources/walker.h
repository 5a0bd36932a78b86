// What the resource windows share with the resource walker, apart from the services of karveth/resources.h.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/bytes.h"
#include "karveth/resources.h"

// The bytes of a directory copy (its size, without the spare byte).
inline Byteview Directorybytes(const Resourcedircopy& copy) {
  return {reinterpret_cast<const uint8_t*>(&copy + 1), copy.size};
}

// What the resource code asks of the system. Native builds know no language names; karveth.exe installs the
// system's when it starts.
struct Resourceplatform {
  // The system's name of a language into a buffer of `size`; its length, 0 when it has none.
  int (*languagename)(uint32_t language, char* text, int size);
};
extern Resourceplatform gResourceplatform;

// The standard name of a resource type id up to 20, else NULL.
const char* Resourcetypename(uint32_t type);

// A UTF-16 string of `count` characters in the ANSI code page, cut at a whole character within `size` - 1 bytes and
// terminated; its length in bytes.
int Widetoansicut(const uint16_t* wide, int count, char* text, int size);
