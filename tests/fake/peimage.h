// Builds small 32-bit PE images for tests: sections with their bytes, an export directory (named, ordinal-only and
// forwarded exports), an import directory and base relocations. Files are aligned to 0x200 and sections to 0x1000.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.h"

struct Pesection {
  std::string name;
  uint32_t rva = 0;                       // 0: the next free page
  uint32_t characteristics = 0x60000020;  // code, executable, readable
  std::vector<uint8_t> bytes;
  uint32_t virtualsize = 0;  // 0: the size of the bytes
};

struct Peexport {
  std::string name;     // empty: exported by ordinal only
  uint32_t rva = 0;     // ignored for a forwarder
  std::string forward;  // "DLL.Function": a forwarded export
};

struct Peimport {
  std::string dll;
  std::vector<std::string> names;  // "#12" imports ordinal 12
};

struct Peimagespec {
  uint32_t imagebase = 0x00400000;
  uint16_t characteristics = 0x0102;  // executable, 32-bit
  uint16_t machine = 0x14C;
  uint32_t entry = 0;       // RVA; 0: the start of the first section
  uint32_t baseofcode = 0;  // 0: the first section's RVA
  uint32_t sizeofcode = 0;  // 0: the first section's bytes
  uint32_t baseofdata = 0;
  std::vector<Pesection> sections;
  std::string dllname = "TEST.DLL";
  uint32_t ordinalbase = 1;
  std::vector<Peexport> exports;  // in ordinal order
  std::vector<Peimport> imports;
  std::vector<uint32_t> relocations;  // RVAs of HIGHLOW fixups
};

// The file bytes. Exports, imports and relocations each get a section of their own after the given ones.
std::vector<uint8_t> Buildpeimage(const Peimagespec& spec);

// The file bytes of the first code section of a PE file; empty when there is none or they lie past the file's end.
Byteview Filecodesection(Byteview file);
