// Writes Borland debug data for tests, since no tool here does: records, subsections, the directory and the
// trailer, little-endian, as the reader expects them. Header-only, so that the fixture writer of the debuggees can
// use it too.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace borland {

// Little-endian bytes, built piece by piece.
struct Bytes {
  std::vector<uint8_t> data;

  Bytes& u8(uint32_t value) {
    data.push_back(static_cast<uint8_t>(value));
    return *this;
  }
  Bytes& u16(uint32_t value) { return u8(value).u8(value >> 8); }
  Bytes& u32(uint32_t value) { return u16(value).u16(value >> 16); }
  Bytes& text(std::string_view value) {
    data.insert(data.end(), value.begin(), value.end());
    return *this;
  }
  Bytes& bytes(const Bytes& other) {
    data.insert(data.end(), other.data.begin(), other.data.end());
    return *this;
  }
  Bytes& zeros(size_t count) {
    data.resize(data.size() + count);
    return *this;
  }
  // Pads with zeros up to an offset from the start.
  Bytes& to(size_t offset) {
    if (data.size() < offset) data.resize(offset);
    return *this;
  }
  size_t size() const { return data.size(); }
  void put16(size_t at, uint32_t value) {
    data[at] = uint8_t(value);
    data[at + 1] = uint8_t(value >> 8);
  }
};

// A record that starts with its u16 length (the bytes after it) and its u16 kind; `fields` follows from offset 4.
inline Bytes Record(uint16_t kind, const Bytes& fields) {
  Bytes record;
  record.u16(uint32_t(fields.size() + 2)).u16(kind).bytes(fields);
  return record;
}

// A record laid out whole by the test: `body` from offset 4, padded to `size` bytes in all.
inline Bytes Record(uint16_t kind, size_t size, std::initializer_list<std::pair<size_t, uint32_t>> dwords,
                    std::initializer_list<std::pair<size_t, uint16_t>> words = {}) {
  Bytes record;
  record.u16(uint32_t(size - 2)).u16(kind).to(size);
  for (auto [at, value] : dwords)
    for (int i = 0; i < 4; ++i) record.data[at + i] = uint8_t(value >> (8 * i));
  for (auto [at, value] : words) record.put16(at, value);
  return record;
}

// Symbol records of the aligned-symbol subsection.
inline Bytes Procedure(uint16_t kind, uint32_t offset, uint16_t section, uint16_t length, uint32_t type,
                       uint32_t name) {
  return Record(kind, 48, {{28, offset}, {36, type}, {40, name}}, {{24, length}, {32, section}});
}
inline Bytes Bprel(int32_t offset, uint32_t type, uint32_t name) {
  return Record(0x0200, 16, {{4, uint32_t(offset)}, {8, type}, {12, name}});
}
inline Bytes Data(uint16_t kind, uint32_t offset, uint16_t section, uint32_t type, uint32_t name) {
  return Record(kind, 20, {{4, offset}, {12, type}, {16, name}}, {{8, section}});
}
inline Bytes Block(uint32_t offset, uint16_t section, uint32_t length, uint32_t name) {
  Bytes record = Record(0x0207, 26, {{12, length}, {16, offset}}, {{20, section}});
  for (int i = 0; i < 4; ++i) record.data[22 + i] = uint8_t(name >> (8 * i));
  return record;
}
inline Bytes End() { return Record(0x0006, Bytes()); }
inline Bytes Ranges(std::initializer_list<std::tuple<uint32_t, uint32_t, uint16_t>> ranges) {
  Bytes fields;
  fields.u16(uint32_t(ranges.size()));
  for (auto [start, length, reg] : ranges) fields.u32(start).u32(length).u16(reg);
  return Record(0x0211, fields);
}

// Subsections.
inline Bytes Symbols(std::initializer_list<Bytes> records, bool signature = true) {
  Bytes bytes;
  if (signature) bytes.u32(1);
  for (const Bytes& record : records) bytes.bytes(record);
  return bytes;
}
inline Bytes Globalsymbols(std::initializer_list<Bytes> records) {
  Bytes bytes;
  bytes.zeros(32);
  for (const Bytes& record : records) bytes.bytes(record);
  return bytes;
}
inline Bytes Names(std::initializer_list<std::string_view> names) {
  Bytes bytes;
  bytes.u16(0).u8(0).u8(0);  // the unread word, then the entry of index 0
  for (std::string_view name : names) bytes.u8(uint32_t(name.size())).text(name).u8(0);
  return bytes;
}
// A module subsection with one code segment.
inline Bytes Moduleinfo(uint16_t section, uint32_t offset, uint32_t size, uint32_t name, uint16_t style = 0x5643) {
  Bytes bytes;
  bytes.u16(0).u16(0).u16(1).u16(style).u32(name).to(28);
  bytes.u16(section).u16(1).u32(offset).u32(size);
  return bytes.to(40);
}
// A source-module subsection with one file of one line segment.
inline Bytes Sourcemodule(uint32_t name, uint16_t section, std::initializer_list<std::pair<uint32_t, uint16_t>> pairs) {
  Bytes bytes;
  const uint32_t fileat = 4 + 4 + 10;
  bytes.u16(1).u16(1).u32(fileat).to(fileat);
  const uint32_t segmentat = fileat + 6 + 4 + 12;
  bytes.u16(1).u32(name).u32(segmentat).to(segmentat);
  bytes.u16(section).u16(uint32_t(pairs.size()));
  for (auto [offset, line] : pairs) bytes.u32(offset);
  for (auto [offset, line] : pairs) bytes.u16(line);
  return bytes;
}
inline Bytes Types(std::initializer_list<Bytes> records) {
  Bytes bytes;
  bytes.u8(1).zeros(3).u32(uint32_t(records.size()));
  uint32_t offset = uint32_t(8 + 4 * records.size());
  for (const Bytes& record : records) {
    bytes.u32(offset);
    offset += uint32_t(record.size());
  }
  for (const Bytes& record : records) bytes.bytes(record);
  return bytes;
}

// Type records.
inline Bytes Pointertype() { return Record(0x0002, 8, {}); }
inline Bytes Arraytype(uint32_t element, uint16_t size) { return Record(0x0003, 18, {{4, element}}, {{16, size}}); }
inline Bytes Structuretype(uint16_t members, uint32_t fields, uint16_t size) {
  return Record(0x0005, 30, {{6, fields}}, {{4, members}, {28, size}});
}
inline Bytes Proceduretype(uint32_t returns, uint8_t convention, uint16_t parameters) {
  Bytes record = Record(0x0008, 12, {{4, returns}}, {{10, parameters}});
  record.data[8] = convention;
  return record;
}
// A field list of members (type, name index, offset).
inline Bytes Fieldlist(std::initializer_list<std::tuple<uint32_t, uint32_t, uint16_t>> members) {
  Bytes fields;
  for (auto [type, name, offset] : members) fields.u16(0x0406).u32(type).u16(0).u32(name).zeros(4).u16(offset);
  return Record(0x0204, fields);
}

// The debug data: signature and directory offset, the subsections, one directory of all of them.
struct Debugdata {
  std::vector<std::pair<uint16_t, Bytes>> subsections;
  Debugdata& add(uint16_t kind, Bytes bytes) {
    subsections.emplace_back(kind, std::move(bytes));
    return *this;
  }

  std::string signature = "FB0A";
  bool directoryfirst = false;  // the directory before the subsections, so that the last one ends the data

  Bytes build() const {
    Bytes data;
    data.text(signature).u32(8);
    const uint32_t directorysize = uint32_t(16 + 12 * subsections.size());
    uint32_t at = directoryfirst ? 8 + directorysize : 8;
    Bytes directory;
    directory.u16(16).u16(12).u32(uint32_t(subsections.size())).u32(0).u32(0);
    Bytes contents;
    for (const auto& [kind, bytes] : subsections) {
      directory.u16(kind).u16(1).u32(at).u32(uint32_t(bytes.size()));
      at += uint32_t(bytes.size());
      contents.bytes(bytes);
    }
    if (directoryfirst) {
      data.bytes(directory).bytes(contents);
    } else {
      const uint32_t place = uint32_t(8 + contents.size());
      for (int i = 0; i < 4; ++i) data.data[4 + i] = uint8_t(place >> (8 * i));
      data.bytes(contents).bytes(directory);
    }
    // Data shorter than the least accepted is padded.
    data.to(32);
    return data;
  }
};

// The data with the trailer that locates it from the end of a file.
inline Bytes Withtrailer(const Bytes& data, std::string_view signature = "FB0A") {
  Bytes file = data;
  file.text(signature).u32(uint32_t(data.size() + 8));
  return file;
}

}  // namespace borland
