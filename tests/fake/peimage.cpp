// The builder of tests/fake/peimage.h.
#include "tests/fake/peimage.h"

#include <algorithm>
#include <cstring>

#include "base/bytereader.h"
#include "base/bytes.h"

namespace {

constexpr uint32_t kFilealign = 0x200;
constexpr uint32_t kSectionalign = 0x1000;
constexpr uint32_t kPeoffset = 0x80;
constexpr uint32_t kOptionalsize = 224;

constexpr uint32_t Alignup(uint32_t value, uint32_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

class Writer {
 public:
  std::vector<uint8_t> bytes;
  uint32_t size() const { return static_cast<uint32_t>(bytes.size()); }
  void u16(uint16_t value) { put(&value, 2); }
  void u32(uint32_t value) { put(&value, 4); }
  void text(const std::string& value) { put(value.c_str(), value.size() + 1); }
  void put(const void* data, size_t count) {
    const auto* begin = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), begin, begin + count);
  }
  void align(uint32_t alignment) { bytes.resize(Alignup(size(), alignment)); }
  void patch32(uint32_t offset, uint32_t value) { Store<uint32_t>(bytes.data() + offset, value); }
};

Pesection Exportsection(const Peimagespec& spec, uint32_t rva) {
  Writer w;
  const uint32_t count = static_cast<uint32_t>(spec.exports.size());
  std::vector<std::pair<std::string, uint16_t>> named;
  for (uint32_t i = 0; i < count; ++i)
    if (!spec.exports[i].name.empty()) named.emplace_back(spec.exports[i].name, static_cast<uint16_t>(i));
  std::sort(named.begin(), named.end());
  const uint32_t functions = 40, names = functions + 4 * count, ordinals = names + 4 * uint32_t(named.size());
  uint32_t strings = ordinals + 2 * uint32_t(named.size());
  w.bytes.resize(strings);
  std::vector<uint8_t>& b = w.bytes;
  Store<uint32_t>(&b[12], 0);  // name, patched below
  Store<uint32_t>(&b[16], spec.ordinalbase);
  Store<uint32_t>(&b[20], count);
  Store<uint32_t>(&b[24], uint32_t(named.size()));
  Store<uint32_t>(&b[28], rva + functions);
  Store<uint32_t>(&b[32], rva + names);
  Store<uint32_t>(&b[36], rva + ordinals);
  w.patch32(12, rva + w.size());
  w.text(spec.dllname);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t target = spec.exports[i].rva;
    if (!spec.exports[i].forward.empty()) {
      target = rva + w.size();
      w.text(spec.exports[i].forward);
    }
    w.patch32(functions + 4 * i, target);
  }
  for (size_t j = 0; j < named.size(); ++j) {
    w.patch32(names + 4 * uint32_t(j), rva + w.size());
    w.text(named[j].first);
    Store<uint16_t>(&w.bytes[ordinals + 2 * j], named[j].second);
  }
  return {".edata", rva, 0x40000040, w.bytes};
}

Pesection Importsection(const Peimagespec& spec, uint32_t rva) {
  Writer w;
  const uint32_t descriptors = 20 * uint32_t(spec.imports.size() + 1);
  w.bytes.resize(descriptors);
  for (size_t i = 0; i < spec.imports.size(); ++i) {
    const Peimport& dll = spec.imports[i];
    const uint32_t lookup = w.size();
    w.bytes.resize(lookup + 4 * uint32_t(dll.names.size() + 1));
    const uint32_t slots = w.size();
    w.bytes.resize(slots + 4 * uint32_t(dll.names.size() + 1));
    for (size_t k = 0; k < dll.names.size(); ++k) {
      uint32_t entry;
      if (dll.names[k][0] == '#') {
        entry = 0x80000000u | uint32_t(std::stoul(dll.names[k].substr(1)));
      } else {
        w.align(2);
        entry = rva + w.size();
        w.u16(0);
        w.text(dll.names[k]);
      }
      w.patch32(lookup + 4 * uint32_t(k), entry);
      w.patch32(slots + 4 * uint32_t(k), entry);
    }
    const uint32_t name = rva + w.size();
    w.text(dll.dll);
    const uint32_t descriptor = 20 * uint32_t(i);
    w.patch32(descriptor + 0, rva + lookup);
    w.patch32(descriptor + 12, name);
    w.patch32(descriptor + 16, rva + slots);
  }
  return {".idata", rva, 0xC0000040, w.bytes};
}

Pesection Relocationsection(const Peimagespec& spec, uint32_t rva) {
  Writer w;
  std::vector<uint32_t> sorted = spec.relocations;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 0; i < sorted.size();) {
    const uint32_t page = sorted[i] & ~0xFFFu;
    const uint32_t start = w.size();
    w.u32(page);
    w.u32(0);
    for (; i < sorted.size() && (sorted[i] & ~0xFFFu) == page; ++i) w.u16(uint16_t(0x3000 | (sorted[i] & 0xFFF)));
    w.align(4);
    w.patch32(start + 4, w.size() - start);
  }
  return {".reloc", rva, 0x42000040, w.bytes};
}

}  // namespace

std::vector<uint8_t> Buildpeimage(const Peimagespec& spec) {
  std::vector<Pesection> sections = spec.sections;
  uint32_t next = kSectionalign;
  auto place = [&](Pesection& section) {
    if (section.rva == 0) section.rva = next;
    if (section.virtualsize == 0) section.virtualsize = std::max<uint32_t>(1, uint32_t(section.bytes.size()));
    next = std::max(next, Alignup(section.rva + section.virtualsize, kSectionalign));
  };
  for (Pesection& section : sections) place(section);
  uint32_t directories[16][2] = {};
  auto addsection = [&](Pesection section, int directory) {
    place(section);
    directories[directory][0] = section.rva;
    directories[directory][1] = uint32_t(section.bytes.size());
    sections.push_back(section);
  };
  if (!spec.exports.empty()) addsection(Exportsection(spec, next), 0);
  if (!spec.imports.empty()) {
    addsection(Importsection(spec, next), 1);
    directories[1][1] = 20 * uint32_t(spec.imports.size() + 1);
  }
  if (!spec.relocations.empty()) addsection(Relocationsection(spec, next), 5);

  const uint32_t headersize = Alignup(kPeoffset + 24 + kOptionalsize + 40 * uint32_t(sections.size()), kFilealign);
  Writer w;
  w.u16(0x5A4D);
  w.bytes.resize(0x3C);
  w.u32(kPeoffset);
  w.bytes.resize(kPeoffset);
  w.u32(0x00004550);
  w.u16(spec.machine);
  w.u16(uint16_t(sections.size()));
  w.u32(0), w.u32(0), w.u32(0);
  w.u16(uint16_t(kOptionalsize));
  w.u16(spec.characteristics);
  const uint32_t first = sections.empty() ? kSectionalign : sections[0].rva;
  w.u16(0x10B);
  w.u16(0);
  w.u32(spec.sizeofcode ? spec.sizeofcode : sections.empty() ? 0 : uint32_t(sections[0].bytes.size()));
  w.u32(0), w.u32(0);
  w.u32(spec.entry ? spec.entry : first);
  w.u32(spec.baseofcode ? spec.baseofcode : first);
  w.u32(spec.baseofdata);
  w.u32(spec.imagebase);
  w.u32(kSectionalign), w.u32(kFilealign);
  w.u16(4), w.u16(0), w.u16(0), w.u16(0), w.u16(4), w.u16(0);
  w.u32(0);
  w.u32(next);  // SizeOfImage
  w.u32(headersize);
  w.u32(0);
  w.u16(2), w.u16(0);
  w.u32(0x100000), w.u32(0x1000), w.u32(0x100000), w.u32(0x1000);
  w.u32(0);
  w.u32(16);
  for (auto& directory : directories) w.u32(directory[0]), w.u32(directory[1]);
  uint32_t raw = headersize;
  for (const Pesection& section : sections) {
    char name[8] = {};
    std::memcpy(name, section.name.data(), std::min<size_t>(8, section.name.size()));
    w.put(name, 8);
    w.u32(section.virtualsize);
    w.u32(section.rva);
    const uint32_t rawsize = Alignup(uint32_t(section.bytes.size()), kFilealign);
    w.u32(rawsize);
    w.u32(rawsize ? raw : 0);
    w.u32(0), w.u32(0), w.u16(0), w.u16(0);
    w.u32(section.characteristics);
    raw += rawsize;
  }
  w.align(kFilealign);
  for (const Pesection& section : sections) {
    w.put(section.bytes.data(), section.bytes.size());
    w.align(kFilealign);
  }
  return w.bytes;
}

Byteview Filecodesection(Byteview file) {
  constexpr size_t kPeheaderpointer = 0x3C;
  constexpr uint32_t kSectioncount = 6, kOptionalsize = 20, kSectiontable = 24;  // from the PE signature
  constexpr uint32_t kSectionheadersize = 40, kRawsizeat = 16, kCharacteristicsgap = 12;
  constexpr uint32_t kContainscode = 0x20;
  Bytereader header(file, kPeheaderpointer);
  const uint32_t pe = header.u32();
  Bytereader counts(file, pe + kSectioncount);
  const uint16_t sections = counts.u16();
  counts.seek(pe + kOptionalsize);
  const uint16_t optionalsize = counts.u16();
  for (uint16_t i = 0; i < sections && counts.ok(); i++) {
    Bytereader section(file, pe + kSectiontable + optionalsize + kSectionheadersize * i);
    section.skip(kRawsizeat);
    const uint32_t rawsize = section.u32(), rawoffset = section.u32();
    section.skip(kCharacteristicsgap);
    if ((section.u32() & kContainscode) && section.ok() && uint64_t{rawoffset} + rawsize <= file.size())
      return file.subspan(rawoffset, rawsize);
  }
  return {};
}
