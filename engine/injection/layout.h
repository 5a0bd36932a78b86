// Where injected code and its data go in the debuggee: the code at the start of the main module's image, the data
// at the next 16-byte boundary after it.
#pragma once

#include <cstdint>
#include <optional>

enum {
  INJECT_MAXBYTES = 4000,    // code and data together
  INJECT_MAXSTACK = 1024,    // bytes below ESP that are saved at most
};

struct Injectionlayout {
  uint32_t code;  // C
  uint32_t data;  // D
  uint32_t span;  // bytes from C to the end of the data
};

// The layout at `base`, or nothing when code and data exceed INJECT_MAXBYTES or the span would wrap.
std::optional<Injectionlayout> Planinjection(uint32_t base, uint32_t codesize, uint32_t datasize);
