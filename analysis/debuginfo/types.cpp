#include "analysis/debuginfo/types.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "base/bytereader.h"
#include "base/text.h"
#include "karveth/names.h"

namespace {

constexpr Primitivetype kPrimitivetypes[] = {
    {0x00, 0, "", "unknown"},
    {0x03, 0, "", "void"},
    {0x10, 1, "CHAR", "char"},
    {0x11, 2, "INT", "short"},
    {0x12, 4, "INT", "long"},
    {0x13, 8, "", "int64"},
    {0x20, 1, "CHAR", "uchar"},
    {0x21, 2, "UINT", "ushort"},
    {0x22, 4, "HEX", "ulong"},
    {0x23, 8, "", "uint64"},
    {0x30, 1, "BOOL", "bool"},
    {0x31, 2, "BOOL", "bool16"},
    {0x32, 4, "BOOL", "bool32"},
    {0x40, 4, "FLOAT", "float"},
    {0x41, 8, "", "double"},
    {0x42, 10, "", "long double"},
    {0x44, 6, "", "real48"},
    {0x50, 8, "", "complex"},
    {0x51, 16, "", "double complex"},
    {0x52, 20, "", "long double complex"},
    {0x61, 1, "CHAR", "char"},
    {0x70, 1, "CHAR", "char"},
    {0x71, 2, "WCHAR", "wchar_t"},
    {0x72, 2, "INT", "short"},
    {0x73, 2, "UINT", "ushort"},
    {0x74, 4, "INT", "int"},
    {0x75, 4, "HEX", "uint"},
    {0x76, 8, "", "int64"},
    {0x77, 8, "", "uint64"},
    {0x403, 4, "PTR", "void *"},
    {0x410, 4, "CHARPTR", "char *"},
    {0x411, 4, "PTR", "short *"},
    {0x412, 4, "PTR", "long *"},
    {0x413, 4, "PTR", "int64 *"},
    {0x420, 4, "CHARPTR", "uchar *"},
    {0x421, 4, "PTR", "ushort *"},
    {0x422, 4, "PTR", "ulong *"},
    {0x423, 4, "PTR", "uint64 *"},
    {0x430, 4, "PTR", "bool *"},
    {0x431, 4, "PTR", "bool16 *"},
    {0x432, 4, "PTR", "bool32 *"},
    {0x440, 4, "PTR", "float *"},
    {0x441, 4, "PTR", "double *"},
    {0x442, 4, "PTR", "long double *"},
    {0x444, 4, "PTR", "real48 *"},
    {0x450, 4, "PTR", "complex *"},
    {0x451, 4, "PTR", "double complex *"},
    {0x452, 4, "PTR", "long double complex *"},
    {0x461, 4, "CHARPTR", "char *"},
    {0x470, 4, "CHARPTR", "char *"},
    {0x471, 4, "PTR", "wchar_t *"},
    {0x472, 4, "PTR", "short *"},
    {0x473, 4, "PTR", "ushort *"},
    {0x474, 4, "PTR", "int *"},
    {0x475, 4, "PTR", "uint *"},
    {0x476, 4, "PTR", "int64 *"},
    {0x477, 4, "PTR", "uint64 *"},
};
static_assert(std::size(kPrimitivetypes) == 57);

// Numeric-leaf prefixes that announce a wider value.
enum : uint16_t {
  NUMERIC_INT8 = 0x8000,
  NUMERIC_INT16 = 0x8001,
  NUMERIC_UINT16 = 0x8002,
  NUMERIC_INT32 = 0x8003,
  NUMERIC_UINT32 = 0x8004,
};

// The sizes of the types blocks, by block. Only this file allocates a block, so a block that the module record holds
// is always in here; the module reader may free a block itself, and a later block at the same place replaces the
// entry.
std::unordered_map<const void*, uint32_t>& Blocksizes() {
  static std::unordered_map<const void*, uint32_t> sizes;
  return sizes;
}

// A type index with the steps that a walk has left.
uint32_t Sizeoftype(Module* module, uint32_t type, int steps) {
  for (; steps > 0; --steps) {
    if (type < DEBUG_PRIMITIVELIMIT) {
      if (Isprimitivepointer(type)) return 4;
      const Primitivetype* primitive = Findprimitivetype(type);
      return primitive ? primitive->size : 0;
    }
    const std::span<const uint8_t> record = Typerecord(module, type);
    const auto leafsize = [&](uint32_t offset) {
      return Readleaf(record.subspan(std::min<size_t>(offset, record.size()))).value;
    };
    switch (Leafof(record)) {
      case LEAF_MODIFIER:
      case LEAF_ENUMERATION: {
        const auto next = Field32(record, MODIFIER_TYPE);  // the enumeration's underlying type is at the same place
        if (!next) return 0;
        type = *next;
        continue;
      }
      case LEAF_REFERENCE: {
        const auto next = Field32(record, REFERENCE_TYPE);
        if (!next) return 0;
        type = *next;
        continue;
      }
      case LEAF_POINTER: return 4;
      case LEAF_ARRAY: return leafsize(ARRAY_SIZE);
      case LEAF_CLASS:
      case LEAF_STRUCTURE: return leafsize(STRUCTURE_SIZE);
      case LEAF_UNION: return leafsize(UNION_SIZE);
      default: return 0;
    }
  }
  return 0;
}

}  // namespace

const Primitivetype* Findprimitivetype(uint32_t index) {
  const auto* found = std::ranges::find(kPrimitivetypes, index, &Primitivetype::index);
  return found == std::end(kPrimitivetypes) ? nullptr : found;
}

Numericleaf Readleaf(std::span<const uint8_t> bytes) {
  Bytereader reader(bytes);
  const uint16_t prefix = reader.u16();
  Numericleaf leaf;
  if (prefix < NUMERIC_INT8) {
    leaf = {prefix, 2};
  } else if (prefix == NUMERIC_INT8) {
    leaf = {static_cast<uint32_t>(int32_t{reader.i8()}), 3};
  } else if (prefix == NUMERIC_INT16) {
    leaf = {static_cast<uint32_t>(int32_t{reader.i16()}), 4};
  } else if (prefix == NUMERIC_UINT16) {
    leaf = {reader.u16(), 4};
  } else if (prefix == NUMERIC_INT32 || prefix == NUMERIC_UINT32) {
    leaf = {reader.u32(), 6};
  }
  return reader.ok() ? leaf : Numericleaf{};
}

uint32_t Readnumericleaf(const uint8_t* leaf, int* length) {
  // The caller vouches for the longest leaf; a leaf of unknown kind reads no further than its prefix.
  const Numericleaf read = leaf ? Readleaf({leaf, 6}) : Numericleaf{};
  if (length) *length = read.length;
  return read.value;
}

std::span<const uint8_t> Typesblock(const Module* module) {
  if (!module || !module->debugtypes) return {};
  const auto found = Blocksizes().find(module->debugtypes);
  if (found == Blocksizes().end()) return {};
  return {static_cast<const uint8_t*>(module->debugtypes), found->second};
}

void Freetypesblock(Module* module) {
  if (!module || !module->debugtypes) return;
  Blocksizes().erase(module->debugtypes);
  std::free(module->debugtypes);
  module->debugtypes = nullptr;
}

void Settypesblock(Module* module, Bytebuffer copy) {
  Freetypesblock(module);
  if (!module || copy.empty()) return;
  const auto size = static_cast<uint32_t>(copy.size());
  module->debugtypes = copy.release();
  Blocksizes()[module->debugtypes] = size;
}

std::span<const uint8_t> Typerecord(const Module* module, uint32_t type) {
  if (type < DEBUG_PRIMITIVELIMIT) return {};
  const std::span<const uint8_t> block = Typesblock(module);
  Bytereader header(block, TYPEBLOCK_COUNT);
  const uint32_t count = header.u32();
  const uint32_t index = type - DEBUG_PRIMITIVELIMIT;
  if (!header.ok() || index >= count) return {};
  Bytereader entry(block, uint64_t{TYPEBLOCK_OFFSETS} + uint64_t{index} * 4);
  const uint32_t offset = entry.u32();
  Bytereader record(block, offset);
  const uint16_t length = record.u16();
  if (!entry.ok() || !record.ok()) return {};
  const size_t size = std::min<size_t>(size_t{length} + 2, block.size() - offset);
  return block.subspan(offset, size);
}

uint16_t Leafof(std::span<const uint8_t> record) { return Field16(record, TYPE_LEAF).value_or(0); }

std::optional<uint32_t> Field32(std::span<const uint8_t> record, uint32_t offset) {
  if (record.size() < 4 || offset > record.size() - 4) return std::nullopt;
  return Load<uint32_t>(record.data() + offset);
}

std::optional<uint16_t> Field16(std::span<const uint8_t> record, uint32_t offset) {
  if (record.size() < 2 || offset > record.size() - 2) return std::nullopt;
  return Load<uint16_t>(record.data() + offset);
}

uint32_t Gettypesize(Module* module, uint32_t type) { return Sizeoftype(module, type, kTypewalklimit); }
