// What the line table asks of the system symbol handler, and of the system's path canonicaliser. The Windows build
// answers through the bound library functions; natively a fake answers.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/path.h"

struct Symbolline {
  uint32_t address = 0;       // first address of the line's code
  uint32_t line = 0;          // counted from 1, as the handler counts
  uint32_t displacement = 0;  // from the line's first address to the address asked for
  Path file;
};

// True while a symbol-handler session is open and it can look lines up by address, or by file and line.
bool Symlinesbyaddress();
bool Symlinesbyname();
// The line that holds an address; false when the handler knows none.
bool Symlinefromaddress(uint32_t address, Symbolline& line);
// The line of a file (its name with extension) in a module (its base and short name); false when the handler knows
// none.
bool Symlinefromname(uint32_t base, std::string_view module, std::string_view file, uint32_t line, Symbolline& found);
// Forgets what was learnt of the lines of the modules whose base lies in [start, end).
void Forgetsymbollines(uint32_t start, uint32_t end);
// The path with "." and ".." taken out; false when the system cannot do it, and `path` is then unchanged.
bool Canonicalizepath(Path& path);
