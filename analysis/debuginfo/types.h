// The type records of a module's debug information and the table of primitive types. A module's types block is a
// verbatim copy of the file's type subsection; its size is kept here, beside the public Module record, so that no
// walk over a record that the file declares too short can leave the block.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/buffer.h"
#include "karveth/debuginfo.h"

// A row of the table of primitive types.
struct Primitivetype {
  uint32_t index;
  uint32_t size;             // bytes
  std::string_view keyword;  // the argument type of a function description, empty when none
  std::string_view name;
};

// The row of a primitive type index, NULL when it has none.
const Primitivetype* Findprimitivetype(uint32_t index);
// Indexes whose bits 8..11 are 4 are 32-bit pointers, with or without a row.
constexpr bool Isprimitivepointer(uint32_t index) { return (index & 0xF00) == 0x400; }

// Leaf kinds of type records and sub-kinds of field-list entries.
enum Typeleaf : uint16_t {
  LEAF_MODIFIER = 0x0001,
  LEAF_POINTER = 0x0002,
  LEAF_ARRAY = 0x0003,
  LEAF_CLASS = 0x0004,
  LEAF_STRUCTURE = 0x0005,
  LEAF_UNION = 0x0006,
  LEAF_ENUMERATION = 0x0007,
  LEAF_PROCEDURE = 0x0008,
  LEAF_REFERENCE = 0x0031,
  LEAF_FIELDLIST = 0x0204,
  FIELD_CONTINUATION = 0x0405,
  FIELD_MEMBER = 0x0406,
  FIELD_NESTED = 0x0409,
};

// Offsets inside type records.
enum : uint32_t {
  TYPEBLOCK_COUNT = 4,    // u32 record count
  TYPEBLOCK_OFFSETS = 8,  // u32 offsets of the records, from the block's start
  TYPE_LEAF = 2,
  MODIFIER_TYPE = 6,
  ARRAY_ELEMENT = 4,
  ARRAY_SIZE = 16,
  STRUCTURE_MEMBERS = 4,
  STRUCTURE_FIELDS = 6,
  STRUCTURE_SIZE = 28,
  UNION_SIZE = 20,
  ENUMERATION_TYPE = 6,
  PROCEDURE_RETURN = 4,
  PROCEDURE_CONVENTION = 8,
  PROCEDURE_PARAMETERS = 10,
  REFERENCE_TYPE = 4,
  FIELDLIST_ENTRIES = 4,
  MEMBER_TYPE = 2,
  MEMBER_NAME = 8,
  MEMBER_OFFSET = 16,
  CONTINUATION_TYPE = 2,
  NESTED_LENGTH = 14,
  FIELD_PADDING = 0xF1,  // a byte from here on pads, skipping its low four bits' worth of bytes
};

// The most references that one walk over type records follows; a file whose chain is longer refers back to itself.
constexpr int kTypewalklimit = 64;

// A numeric leaf read inside its bytes. A leaf that does not fit has value 0 and length 0.
struct Numericleaf {
  uint32_t value = 0;
  int length = 0;
};
Numericleaf Readleaf(std::span<const uint8_t> bytes);

// The module's types block, empty when it has none.
std::span<const uint8_t> Typesblock(const Module* module);
// Gives the module a new types block (freeing the old one); an empty copy gives it none.
void Settypesblock(Module* module, Bytebuffer copy);
void Freetypesblock(Module* module);

// The bytes of a type record (its u16 length, leaf and fields, cut to the block), empty when the index names no
// record of the module's block.
std::span<const uint8_t> Typerecord(const Module* module, uint32_t type);
// The record's leaf kind, 0 when it has none.
uint16_t Leafof(std::span<const uint8_t> record);
// A field of a record; nothing when it does not fit.
std::optional<uint32_t> Field32(std::span<const uint8_t> record, uint32_t offset);
std::optional<uint16_t> Field16(std::span<const uint8_t> record, uint32_t offset);

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
// A numeric leaf's value; `length` (may be NULL) receives its length in bytes, 0 for an unknown leaf. Reads at most
// 6 bytes.
uint32_t Readnumericleaf(const uint8_t* leaf, int* length);
// Bytes that a type occupies, 0 when unknown. Indexes from DEBUG_PRIMITIVELIMIT need the module.
uint32_t Gettypesize(Module* module, uint32_t type);
KARVETH_END
