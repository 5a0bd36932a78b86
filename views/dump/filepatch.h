// What "Copy to executable file" and "View image" compute, apart from the windows: memory bytes made ready for the
// file by undoing the loader's relocation, and the place in memory of a range of the file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "karveth/modules.h"

struct Filepatch {
  bool modifiedfixups = false;  // some fixup of the selection differs from the file beyond the relocation
  bool partialfixup = false;    // such a fixup is only partly selected: the copy is refused
};

// The dword at an address, empty when it cannot be read.
using Dwordreader = std::function<std::optional<uint32_t>(uint32_t address)>;

// Rebases, in `bytes` (memory at `start`), every 4-byte fixup of `fixups` (sorted, ended by {0, 0} or the span's
// end) that touches [start, start + bytes.size()) to the module's preferred base, so that the file gets back what
// the loader would patch again. A fixup is modified when its value less the base differs from the file's less the
// preferred base, on the selected bytes only for one that crosses an end of the range. The readers give the whole
// dwords of memory and of the file at a fixup address. Fixups of other sizes count as modified.
Filepatch Rebaseforfile(std::span<uint8_t> bytes, uint32_t start, std::span<const Fixup> fixups, uint32_t base,
                        uint32_t preferredbase, const Dwordreader& memory, const Dwordreader& file);

// The address in memory of [offset, offset + length) of a module's file: in the first section whose raw data holds
// the whole range. Empty when none does.
std::optional<uint32_t> Imageaddressof(const Module& module, uint32_t offset, uint32_t length);
