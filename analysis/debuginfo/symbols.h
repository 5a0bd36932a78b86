// What the line table asks of the system symbol handler, and of the system's path canonicaliser. The Windows build
// answers through the bound library functions; natively a fake answers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
// The lines that the handler lists for a module: each line's first address, its number (from 1) and its file, as an
// index in `files`; in address order, lines of one address in the handler's order. Handlers that can look a line up
// neither by address nor by name may still list them.
struct Listedline {
  uint32_t address = 0;
  uint32_t line = 0;
  uint32_t file = 0;
};
struct Listedlines {
  std::vector<Listedline> byaddress;
  std::vector<std::string> files;
};
// The lines listed for the module at `base`, empty when the handler lists none.
const Listedlines& Symlistedlines(uint32_t base);
// Forgets what was learnt of the lines of the modules whose base lies in [start, end).
void Forgetsymbollines(uint32_t start, uint32_t end);
// The path with "." and ".." taken out; false when the system cannot do it, and `path` is then unchanged.
bool Canonicalizepath(Path& path);
