// How patches are found and judged, apart from the debuggee: a patch runs from the first command whose bytes differ
// from the backup to the last differing command before three equal ones, at most PATCH_MAXSIZE bytes, on command
// boundaries.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "karveth/patches.h"

struct Patchspan {
  uint32_t offset;  // from the start of the block
  uint32_t size;
};

// The length of the command at an offset of the block's current bytes; at least 1.
using Commandlength = std::function<uint32_t(uint32_t offset)>;

// The differences between a block's backup and its current bytes (of equal length), command by command. `found`
// is called for each patch in address order and stops the scan by returning false.
void Findpatchspans(std::span<const uint8_t> backup, std::span<const uint8_t> current, const Commandlength& length,
                    const std::function<bool(Patchspan)>& found);

// The state of a patch given size bytes of current memory, or none when they could not be read.
Patchstate Patchstateof(const Patchitem& patch, std::optional<std::span<const uint8_t>> memory);
// The text of the State column: "Active", "Removed", "Changed" or "???".
const char* Patchstatetext(Patchstate state);
