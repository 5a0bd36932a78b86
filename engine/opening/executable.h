// What the header of a file to be started says about it, and the command line that starts it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

enum class Exeverdict {
  UNREADABLE,   // cannot be opened, is too short or cannot be positioned
  NOTPE,        // not a 32-bit x86 executable image: ask before loading it anyway
  SUSPICIOUS,   // section alignment below a page on the 9x platform: ask
  PROGRAM,
  DLL,
};

struct Exefacts {
  Exeverdict verdict = Exeverdict::UNREADABLE;
  bool console = false;  // gets a console of its own
};

// Reads `buffer.size()` bytes of the file at `offset`; false when it cannot.
using Filereader = std::function<bool(uint32_t offset, std::span<uint8_t> buffer)>;

// Judges the file by its DOS header, its PE file header and, when that has the usual size, its optional header.
Exefacts Judgeexecutable(const Filereader& read, bool ntplatform);

// The command line of a started program: the quoted path, then the arguments when there are any. A DLL is started
// as the quoted loader in the program's folder followed by the unquoted path of the DLL.
std::string Buildcommandline(std::string_view path, std::string_view arguments, bool dll, std::string_view programdir);
