#include "views/dump/filepatch.h"

#include <cstring>

namespace {

constexpr uint32_t kRebasedsize = 4;

uint32_t Dwordat(const uint8_t* bytes) {
  uint32_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

}  // namespace

Filepatch Rebaseforfile(std::span<uint8_t> bytes, uint32_t start, std::span<const Fixup> fixups, uint32_t base,
                        uint32_t preferredbase, const Dwordreader& memory, const Dwordreader& file) {
  Filepatch patch;
  const uint64_t end = uint64_t{start} + bytes.size();
  for (const Fixup& fixup : fixups) {
    if (fixup.address == 0 && fixup.size == 0) break;
    const uint64_t fixupend = uint64_t{fixup.address} + fixup.size;
    if (fixupend <= start) continue;
    if (fixup.address >= end) break;
    if (fixup.size != kRebasedsize) {
      patch.modifiedfixups = true;
      continue;
    }
    const bool whole = fixup.address >= start && fixupend <= end;
    std::optional<uint32_t> value = whole ? std::optional(Dwordat(bytes.data() + (fixup.address - start)))
                                          : memory(fixup.address);
    const std::optional<uint32_t> original = file(fixup.address);
    if (!value || !original) {
      (whole ? patch.modifiedfixups : patch.partialfixup) = true;
      continue;
    }
    const uint32_t rebased = *value - base + preferredbase;
    const uint32_t memoryrelative = *value - base;
    const uint32_t filerelative = *original - preferredbase;
    uint8_t rebasedbytes[kRebasedsize];
    uint8_t memorybytes[kRebasedsize];
    uint8_t filebytes[kRebasedsize];
    std::memcpy(rebasedbytes, &rebased, kRebasedsize);
    std::memcpy(memorybytes, &memoryrelative, kRebasedsize);
    std::memcpy(filebytes, &filerelative, kRebasedsize);
    for (uint32_t i = 0; i < kRebasedsize; ++i) {
      const uint64_t at = uint64_t{fixup.address} + i;
      if (at < start || at >= end) continue;
      if (memorybytes[i] != filebytes[i]) (whole ? patch.modifiedfixups : patch.partialfixup) = true;
      bytes[static_cast<size_t>(at - start)] = rebasedbytes[i];
    }
  }
  return patch;
}

std::optional<uint32_t> Imageaddressof(const Module& module, uint32_t offset, uint32_t length) {
  if (!module.sections || module.sectioncount <= 0) return std::nullopt;
  for (int i = 0; i < module.sectioncount; ++i) {
    const Sectionheader& section = module.sections[i];
    const uint64_t rawend = uint64_t{section.pointertorawdata} + section.sizeofrawdata;
    if (offset < section.pointertorawdata || uint64_t{offset} + length > rawend) continue;
    return module.base + section.virtualaddress + (offset - section.pointertorawdata);
  }
  return std::nullopt;
}
