#include "views/dump/imageplace.h"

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
