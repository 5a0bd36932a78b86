// Copying patched code back into the module's executable file: the fixups that the loader changed are put back to
// the file's base, and the regions of a code section that differ from its backup are found. No window is touched
// here; the commands that ask and copy are in the disassembler pane's commands.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "karveth/modules.h"

struct Fixupcheck {
  bool modified = false;  // a fixup of the range holds another value than the file's, or has a size other than 4
  bool partial = false;   // such a fixup is cut by an end of the range
};

// Rewrites the fixups of `buffer` (the module's bytes at [start, start + size)) to the module's preferred base, and
// says whether any of them was modified against the file. `file` is the whole file copy and `fileoffset` the place
// of `start` in it. With `checkpartial` a 4-byte fixup cut by an end of the range is compared on its selected bytes
// and its selected bytes are rebased; without, fixups cut by an end are left alone.
Fixupcheck Rebasefixups(Module& module, uint32_t start, std::span<uint8_t> buffer, std::span<const uint8_t> file,
                        uint32_t fileoffset, bool checkpartial);

struct Coderegion {
  uint32_t start;
  uint32_t end;  // exclusive
};
// The regions of the block at `base` whose commands differ from the backup. A differing command opens a region; it
// grows while another differing command follows within three commands, and ends at the end of its last differing
// command. Command lengths come from the analysis where it covers the block.
std::vector<Coderegion> Findmodifiedregions(std::span<const uint8_t> memory, std::span<const uint8_t> backup,
                                            uint32_t base);
