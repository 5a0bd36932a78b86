// Names of the bytes inside variables, and of the arguments and locals that EBP-relative operands address.
#include <algorithm>

#include "analysis/debuginfo/scopes.h"
#include "analysis/debuginfo/types.h"
#include "base/text.h"
#include "karveth/names.h"

namespace {

constexpr size_t kIndexroom = 240;  // an array index is appended only while the text leaves room for it
constexpr int kShortestbuffer = 16;

// A walk down the types of a variable towards the byte at the remaining offset.
struct Namewalk {
  Module* module;
  Textbuilder& text;
  uint32_t type;
  uint32_t offset;
  int members = 0;  // members of the structure whose field list is walked, counted down
};

// One entry of a field list, as far as it fits in the record.
struct Fieldentry {
  uint16_t kind = 0;
  uint32_t type = 0;      // member type, continuation or nested type
  uint32_t name = 0;      // member name index
  uint32_t position = 0;  // member offset in the structure
  uint32_t length = 0;    // bytes up to the next entry
  bool fits = false;
};

Fieldentry Readfield(std::span<const uint8_t> record, uint32_t at) {
  Fieldentry entry;
  const auto kind = Field16(record, at);
  if (!kind) return entry;
  entry.kind = *kind;
  if (entry.kind == FIELD_MEMBER) {
    const auto type = Field32(record, at + MEMBER_TYPE);
    const auto name = Field32(record, at + MEMBER_NAME);
    if (!type || !name || at + MEMBER_OFFSET > record.size()) return entry;
    const Numericleaf position = Readleaf(record.subspan(at + MEMBER_OFFSET));
    entry = {entry.kind, *type, *name, position.value, MEMBER_OFFSET + uint32_t(position.length), true};
  } else if (entry.kind == FIELD_CONTINUATION || entry.kind == FIELD_NESTED) {
    const auto type = Field32(record, at + CONTINUATION_TYPE);
    if (!type) return entry;
    entry.type = *type;
    entry.length = NESTED_LENGTH;
    entry.fits = true;
  }
  return entry;
}

// Scans a field list for the member that holds the offset. Returns true when the walk goes on (with a member's type
// or a continuation's), false when it ends.
bool Walkfieldlist(Namewalk& walk, std::span<const uint8_t> record) {
  const auto declared = Field16(record, 0);
  if (!declared) return false;
  uint32_t at = FIELDLIST_ENTRIES;
  while (walk.members > 0 && at + 2 < *declared && at < record.size()) {
    if (record[at] >= FIELD_PADDING) {
      at += record[at] & 0x0F;
      continue;
    }
    const Fieldentry entry = Readfield(record, at);
    if (!entry.fits) return false;
    if (entry.kind == FIELD_CONTINUATION) {
      walk.type = entry.type;
      return true;
    }
    if (entry.kind == FIELD_MEMBER && entry.position <= walk.offset &&
        uint64_t{entry.position} + Gettypesize(walk.module, entry.type) > walk.offset) {
      char name[TEXTLEN];
      Findname(walk.module->base + entry.name, NAMETYPE_DEBUGSTRING, name);
      walk.text.add('.').add(name);
      walk.offset -= entry.position;
      walk.type = entry.type;
      return true;
    }
    --walk.members;
    at += entry.length;
  }
  return false;
}

// One step of the walk; false when it ends.
bool Walkstep(Namewalk& walk) {
  const std::span<const uint8_t> record = Typerecord(walk.module, walk.type);
  switch (Leafof(record)) {
    case LEAF_MODIFIER: {
      const auto next = Field32(record, MODIFIER_TYPE);
      if (!next) return false;
      walk.type = *next;
      return true;
    }
    case LEAF_ARRAY: {
      const auto element = Field32(record, ARRAY_ELEMENT);
      if (!element || walk.text.view().size() > kIndexroom) return false;
      const uint32_t size = Gettypesize(walk.module, *element);
      if (size < 2) return false;
      const uint32_t index = walk.offset / size;
      if (index > 0) walk.text.addf("[%X]", index);
      walk.offset -= index * size;
      walk.type = *element;
      return true;
    }
    case LEAF_CLASS:
    case LEAF_STRUCTURE: {
      const auto members = Field16(record, STRUCTURE_MEMBERS);
      const auto fields = Field32(record, STRUCTURE_FIELDS);
      if (!members || !fields) return false;
      walk.members = *members;
      walk.type = *fields;
      return true;
    }
    case LEAF_FIELDLIST: return Walkfieldlist(walk, record);
    default: return false;
  }
}

}  // namespace

int Decodefullvarname(Module* module, const Debugvariable* variable, int offset, char* name) {
  if (!name) return 0;
  name[0] = '\0';
  if (!variable || offset < 0) return 0;
  Textbuilder text(Textspan(name));
  char own[TEXTLEN];
  if (Findname(static_cast<uint32_t>(variable->namekey), NAMETYPE_DEBUGSTRING, own) == 0) return 0;
  text.add(own);
  Namewalk walk{module, text, static_cast<uint32_t>(variable->type), static_cast<uint32_t>(offset)};
  if (module && !Typesblock(module).empty())
    for (int steps = 0; steps < kTypewalklimit && walk.offset > 0 && !Typerecord(module, walk.type).empty(); ++steps)
      if (!Walkstep(walk)) break;
  if (walk.offset > 0) text.addf("+%X", walk.offset);
  return text.length();
}

int Getbprelname(Module* module, uint32_t address, int32_t offset, char* buffer, int bufferlength) {
  if (!buffer || bufferlength < kShortestbuffer) return 0;
  buffer[0] = '\0';
  if (!module) module = Findmodule(address);
  if (!module || module->debugvariablecount == 0) return 0;
  char name[TEXTLEN] = "";
  for (int level = gScopelevels - 1; level >= DEBUG_LEVELPROCEDURE && name[0] == '\0'; --level) {
    const Debugscope* scope = Findscope(level, address);
    if (!scope || address < scope->bodystart) continue;
    bool decided = false;
    Forvariables(*module, *scope, [&](const Debugvariable& variable) {
      const int64_t inside = int64_t{offset} - variable.offset;
      if (variable.kind != DEBUGKIND_BPREL || inside < 0 || inside >= variable.size) return true;
      Decodefullvarname(module, &variable, static_cast<int>(inside), name);
      decided = true;
      return false;
    });
    if (decided) break;
  }
  if (name[0] == '\0') return 0;
  Textbuilder result({buffer, size_t(bufferlength)});
  const std::string_view whole = name;
  if (whole.size() < size_t(bufferlength)) return result.add(whole).length();
  const size_t kept = size_t(bufferlength) - 1;
  result.add(whole.substr(0, kept - 3)).add("...");
  return result.length();
}
