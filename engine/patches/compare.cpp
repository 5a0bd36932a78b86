// How patches are found and judged.
#include "engine/patches/compare.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kEqualcommandsending = 3;  // equal commands in a row that end a patch

}  // namespace

void Findpatchspans(std::span<const uint8_t> backup, std::span<const uint8_t> current, const Commandlength& length,
                    const std::function<bool(Patchspan)>& found) {
  const uint32_t size = static_cast<uint32_t>(std::min(backup.size(), current.size()));
  const auto commandat = [&](uint32_t offset) { return std::clamp<uint32_t>(length(offset), 1, size - offset); };
  const auto differs = [&](uint32_t offset, uint32_t count) {
    return std::memcmp(backup.data() + offset, current.data() + offset, count) != 0;
  };
  uint32_t offset = 0;
  while (offset < size) {
    const uint32_t first = commandat(offset);
    if (!differs(offset, first)) {
      offset += first;
      continue;
    }
    const uint32_t start = offset;
    uint32_t end = offset + first;
    uint32_t next = end;
    for (int equal = 0; equal < kEqualcommandsending && next < size;) {
      const uint32_t command = commandat(next);
      if (next + command - start > PATCH_MAXSIZE) break;
      if (differs(next, command)) {
        end = next + command;
        equal = 0;
      } else {
        ++equal;
      }
      next += command;
    }
    if (!found({start, end - start})) return;
    offset = end;
  }
}

Patchstate Patchstateof(const Patchitem& patch, std::optional<std::span<const uint8_t>> memory) {
  const uint32_t size = std::min<uint32_t>(patch.size, PATCH_MAXSIZE);
  if (!memory || memory->size() < size) return PATCHSTATE_UNKNOWN;
  if (std::memcmp(memory->data(), patch.newbytes, size) == 0) return PATCHSTATE_ACTIVE;
  if (std::memcmp(memory->data(), patch.oldbytes, size) == 0) return PATCHSTATE_REMOVED;
  return PATCHSTATE_CHANGED;
}

const char* Patchstatetext(Patchstate state) {
  switch (state) {
    case PATCHSTATE_ACTIVE: return "Active";
    case PATCHSTATE_REMOVED: return "Removed";
    case PATCHSTATE_CHANGED: return "Changed";
    default: return "???";
  }
}
