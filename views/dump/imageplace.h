// Where a range of a module's file lies in memory once the module is loaded.
#pragma once

#include <cstdint>
#include <optional>

#include "karveth/modules.h"

// The address in memory of [offset, offset + length) of a module's file: in the first section whose raw data holds
// the whole range. Empty when none does.
std::optional<uint32_t> Imageaddressof(const Module& module, uint32_t offset, uint32_t length);

// A range of memory placed in its module's file.
struct Filerange {
  uint32_t shown = 0;  // file offset of the range's first byte, where a file dump shows it (0 when not found)
  uint32_t start = 0;  // the range in the file, [start, end); both 0 when it could not be placed
  uint32_t end = 0;
};
Filerange Placeinfile(Module* module, uint32_t start, uint32_t end);
