#include "views/cpu/toexecutable.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "karveth/analysis.h"
#include "karveth/disasm.h"
#include "karveth/memory.h"

namespace {

constexpr uint32_t kPointersize = 4;
constexpr int kUnchangedending = 3;  // unchanged commands in a row that end a region

uint32_t Rebased(uint32_t value, uint32_t from, uint32_t to) { return value - from + to; }

}  // namespace

Fixupcheck Rebasefixups(Module& module, uint32_t start, std::span<uint8_t> buffer, std::span<const uint8_t> file,
                        uint32_t fileoffset, bool checkpartial) {
  Fixupcheck check;
  const uint64_t end = uint64_t{start} + buffer.size();
  const Fixup* fixup = Findfixup(&module, start);
  const Fixup* last = module.fixups ? module.fixups + module.fixupcount : nullptr;
  for (; fixup && fixup < last && fixup->size != 0 && fixup->address < end; ++fixup) {
    if (fixup->size != kPointersize) {
      check.modified = true;
      continue;
    }
    const int64_t offset = int64_t{fixup->address} - start;  // negative when the fixup began before the range
    const bool inside = offset >= 0 && offset + kPointersize <= static_cast<int64_t>(buffer.size());
    const int64_t fileplace = int64_t{fileoffset} + offset;
    if (inside) {
      if (fileplace < 0 || fileplace + kPointersize > static_cast<int64_t>(file.size())) {
        check.modified = true;
        continue;
      }
      uint8_t* slot = buffer.data() + offset;
      const uint32_t memory = Load<uint32_t>(slot) - module.base;
      const uint32_t original = Load<uint32_t>(file.data() + fileplace) - module.preferredbase;
      Store<uint32_t>(slot, memory + module.preferredbase);
      if (memory != original) check.modified = true;
      continue;
    }
    if (!checkpartial) continue;
    // Cut by an end: the whole pointer is read from memory and file, rebased, and compared on the selected bytes.
    uint8_t memorybytes[kPointersize] = {};
    uint8_t filebytes[kPointersize] = {};
    uint32_t mask = 0;
    for (uint32_t i = 0; i < kPointersize; ++i) {
      const int64_t at = offset + i;
      const int64_t fileat = fileplace + i;
      if (at >= 0 && at < static_cast<int64_t>(buffer.size())) {
        memorybytes[i] = buffer[static_cast<size_t>(at)];
        mask |= 0xFFU << (8 * i);
      } else {
        Readmemory(&memorybytes[i], fixup->address + i, 1, MEMMODE_USER | MEMMODE_SILENT);
      }
      if (fileat >= 0 && fileat < static_cast<int64_t>(file.size())) filebytes[i] = file[static_cast<size_t>(fileat)];
    }
    const uint32_t memory = Rebased(Load<uint32_t>(memorybytes), module.base, module.preferredbase);
    const uint32_t original = Load<uint32_t>(filebytes);
    if ((memory & mask) != (original & mask)) {
      check.modified = true;
      check.partial = true;
    }
    uint8_t rebased[kPointersize];
    Store<uint32_t>(rebased, memory);
    for (uint32_t i = 0; i < kPointersize; ++i) {
      const int64_t at = offset + i;
      if (at >= 0 && at < static_cast<int64_t>(buffer.size())) buffer[static_cast<size_t>(at)] = rebased[i];
    }
  }
  return check;
}

std::vector<Coderegion> Findmodifiedregions(std::span<const uint8_t> memory, std::span<const uint8_t> backup,
                                            uint32_t base) {
  std::vector<Coderegion> regions;
  const auto size = static_cast<uint32_t>(std::min(memory.size(), backup.size()));
  // Nothing after the last differing byte can open a region.
  uint32_t lastdiffering = size;
  while (lastdiffering > 0 && memory[lastdiffering - 1] == backup[lastdiffering - 1]) --lastdiffering;
  if (lastdiffering == 0) return regions;
  const uint8_t* map = Finddecode(base, nullptr);
  uint32_t left = 0;
  Finddecode(base, &left);
  const bool analysed = map && left >= size;
  auto next = [&](uint32_t offset) {
    const uint32_t after = Disassembleforward(memory.data(), base, size, base + offset, 1, 1) - base;
    return std::clamp(after, offset + 1, size);
  };
  auto differs = [&](uint32_t from, uint32_t to) {
    return std::memcmp(memory.data() + from, backup.data() + from, to - from) != 0;
  };
  // With the analysis the command starts are known, so the walk may skip to the command of the next change.
  auto skip = [&](uint32_t from) {
    if (!analysed) return from;
    uint32_t change = from;
    while (change < lastdiffering && memory[change] == backup[change]) ++change;
    while (change > from && (map[change] & ANA_TYPEMASK) == ANA_CODECONT) --change;
    return change;
  };
  uint32_t offset = skip(0);
  while (offset < lastdiffering) {
    const uint32_t after = next(offset);
    if (!differs(offset, after)) {
      offset = skip(after);
      continue;
    }
    Coderegion region{base + offset, base + after};
    uint32_t cursor = after;
    for (int unchanged = 0; cursor < size && unchanged < kUnchangedending;) {
      const uint32_t following = next(cursor);
      if (differs(cursor, following)) {
        region.end = base + following;
        unchanged = 0;
      } else {
        ++unchanged;
      }
      cursor = following;
    }
    regions.push_back(region);
    offset = skip(region.end - base);
  }
  return regions;
}
