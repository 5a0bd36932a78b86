#include "framework/texthelpers/codecrc.h"

#include "base/bytes.h"
#include "base/range.h"
#include "engine/lowlevel/crc.h"

namespace {
constexpr uint32_t kWordsize = 4;
}

void Unrelocatecode(std::span<uint8_t> code, uint32_t address, uint32_t delta, std::span<const Fixup> fixups) {
  if (delta == 0) return;
  const Range range{address, uint32_t(code.size())};
  for (const Fixup& fixup : fixups) {
    if (fixup.address < address || fixup.size != kWordsize) continue;
    if (!range.contains(Range{fixup.address, fixup.size})) break;
    uint8_t* word = code.data() + (fixup.address - address);
    Store<uint32_t>(word, Load<uint32_t>(word) - delta);
  }
}

void Clearimportslots(std::span<uint8_t> code, uint32_t address, std::span<const uint32_t> slots) {
  const Range range{address, uint32_t(code.size())};
  for (const uint32_t slot : slots)
    if (range.contains(Range{slot, kWordsize})) Store<uint32_t>(code.data() + (slot - address), 0);
}

uint32_t Codecrc(std::span<const uint8_t> code) {
  const uint32_t crc = Blockcrc(code.data(), uint32_t(code.size()));
  return crc == 0 ? 1 : crc;
}
