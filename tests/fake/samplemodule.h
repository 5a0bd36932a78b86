// A small module for the tests that place addresses in a module's file and sections: code at 0x401000 from file
// offset 0x400 (0x800 bytes), data at 0x402000 from 0xC00 (0x200 file bytes, 0x10 in memory), and two dword fixups
// in the code.
#pragma once

#include <cstring>

#include "karveth/modules.h"

struct Samplemoduleparts {
  Sectionheader sections[2];
  Fixup fixups[3];
};

// The module's record, pointing into `parts`, which must outlive it.
inline Module Samplemodule(Samplemoduleparts& parts) {
  Module module{};
  module.base = 0x400000;
  module.size = 0x3000;
  std::memcpy(module.shortname, "COUNTER", 7);
  module.headersize = 0x400;
  parts.sections[0] = {{'.', 't', 'e', 'x', 't'}, 0x800, 0x1000, 0x800, 0x400};
  parts.sections[1] = {{'.', 'd', 'a', 't', 'a'}, 0x10, 0x2000, 0x200, 0xC00};
  module.sections = parts.sections;
  module.sectioncount = 2;
  parts.fixups[0] = {0x401010, 4};
  parts.fixups[1] = {0x401020, 4};
  parts.fixups[2] = {0, 0};
  module.fixups = parts.fixups;
  module.fixupcount = 2;
  return module;
}
