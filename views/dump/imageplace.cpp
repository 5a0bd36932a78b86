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

Filerange Placeinfile(Module* module, uint32_t start, uint32_t end) {
  Filerange range;
  range.shown = range.start = Findfileoffset(module, start);
  const uint32_t last = end > start ? Findfileoffset(module, end - 1) : 0;
  if (last) range.end = last + 1;
  // An empty or unplaced range selects nothing in the file, yet the file dump still shows where it begins.
  if (range.end <= range.start) range.start = range.end = 0;
  return range;
}
