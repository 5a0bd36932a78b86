// The ".udd" file format.
#include "engine/userdata/format.h"

#include <algorithm>
#include <cstring>

#include "karveth/assemble.h"
#include "karveth/breakpoints.h"
#include "karveth/dialogs.h"
#include "karveth/names.h"
#include "karveth/patches.h"

namespace {

constexpr uint32_t kNametypes[] = {
    NAMETYPE_LABEL | UDDNAME_PASS1,
    NAMETYPE_LIBRARY,
    NAMETYPE_COMMENT | UDDNAME_PASS1,
    NAMETYPE_LIBCOMMENT,
    NAMETYPE_BPCONDITION | UDDNAME_PASS1,
    NAMETYPE_BPLOG | UDDNAME_PASS1,
    NAMETYPE_BPEXPLANATION | UDDNAME_PASS1,
    NAMETYPE_BPCOMMANDS | UDDNAME_PASS1,
    NAMETYPE_ASSUMED | UDDNAME_PASS1,
    NAMETYPE_ANALYSERCOMMENT | UDDNAME_ANALYSIS,
    NAMETYPE_CALLDLL,
    NAMETYPE_HISTLABEL | UDDNAME_ABSOLUTE,
    NAMETYPE_HISTCOMMENT | UDDNAME_ABSOLUTE,
    NAMETYPE_HISTCONDITION | UDDNAME_ABSOLUTE,
    NAMETYPE_HISTLOGEXPR | UDDNAME_ABSOLUTE,
    NAMETYPE_HISTEXPLANATION | UDDNAME_ABSOLUTE,
    NAMETYPE_CONST | UDDNAME_ABSOLUTE | UDDNAME_WHOLESPACE,
    NAMETYPE_HISTINSPECT | UDDNAME_ABSOLUTE,
    NAMETYPE_WATCH | UDDNAME_ABSOLUTE,
    NAMETYPE_HISTASSEMBLE | UDDNAME_ABSOLUTE,
    NAMETYPE_HISTFINDCOMMAND | UDDNAME_ABSOLUTE,
    NAMETYPE_HISTWATCH | UDDNAME_ABSOLUTE,
    NAMETYPE_HISTSRCTEXT | UDDNAME_ABSOLUTE,
    NAMETYPE_HISTREFTEXT | UDDNAME_ABSOLUTE,
    NAMETYPE_HISTFOLLOW | UDDNAME_ABSOLUTE,
    NAMETYPE_HISTDUMPFOLLOW | UDDNAME_ABSOLUTE,
    NAMETYPE_HISTTRACECOND | UDDNAME_ABSOLUTE,
    NAMETYPE_ARGCOMMENT | UDDNAME_ANALYSIS,
    NAMETYPE_LOOPS | UDDNAME_ANALYSIS,
    NAMETYPE_CASEVALUE | UDDNAME_ANALYSIS,
};

constexpr size_t kBreakpointrecord = 8;
constexpr size_t kBreakpointbyterecord = 9;
constexpr size_t kPatchheader = 8;

std::string Cuttext(std::string_view text, size_t limit) {
  return std::string(text.substr(0, std::min({text.find('\0'), text.size(), limit})));
}

}  // namespace

std::span<const uint32_t> Uddnametypes() { return kNametypes; }

uint32_t Uddnameentry(int type) {
  for (uint32_t entry : kNametypes)
    if (static_cast<int>(entry & UDDNAME_TYPEMASK) == type) return entry;
  return 0;
}

void Uddwriter::add(uint32_t tag, Byteview data) {
  const uint32_t size = static_cast<uint32_t>(data.size());
  for (uint32_t word : {tag, size})
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<uint8_t>(word >> shift));
  bytes_.insert(bytes_.end(), data.begin(), data.end());
}

void Uddwriter::addwords(uint32_t tag, std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> data;
  for (uint32_t word : words)
    for (int shift = 0; shift < 32; shift += 8) data.push_back(static_cast<uint8_t>(word >> shift));
  add(tag, data);
}

std::optional<Uddname> Readuddname(const Uddrecord& record) {
  if ((record.tag & 0x00FFFFFF) != UDDTAG_NAME) return std::nullopt;
  Bytereader reader(record.data);
  const uint32_t address = reader.u32();
  if (!reader.ok()) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(record.data.data()) + 4, record.data.size() - 4);
  return Uddname{address, static_cast<int>(record.tag >> 24), Cuttext(text, TEXTLEN - 1)};
}

std::optional<Uddbreakpoint> Readuddbreakpoint(const Uddrecord& record) {
  const bool withbyte = record.tag == UDDTAG_BREAKPOINTCMD;
  if (record.data.size() < (withbyte ? kBreakpointbyterecord : kBreakpointrecord)) return std::nullopt;
  Bytereader reader(record.data);
  Uddbreakpoint breakpoint{};
  breakpoint.address = reader.u32();
  breakpoint.type = reader.u32() & (BPTYPE_ACTIVE | BPTYPE_DISABLED);
  if (withbyte) breakpoint.originalbyte = reader.u8();
  if (breakpoint.type == 0) return std::nullopt;
  return breakpoint;
}

std::optional<Uddpatch> Readuddpatch(const Uddrecord& record) {
  Bytereader reader(record.data);
  const uint32_t address = reader.u32();
  const uint32_t size = reader.u32();
  if (!reader.ok() || size < 1 || size > PATCH_MAXSIZE || record.data.size() != kPatchheader + 2 * size)
    return std::nullopt;
  return Uddpatch{address, record.data.subspan(kPatchheader, size), record.data.subspan(kPatchheader + size, size)};
}

std::optional<uint32_t> Readudduint(const Uddrecord& record) {
  Bytereader reader(record.data);
  const uint32_t value = reader.u32();
  return reader.ok() ? std::optional(value) : std::nullopt;
}

std::optional<uint64_t> Readudduint64(const Uddrecord& record) {
  Bytereader reader(record.data);
  const uint64_t low = reader.u32();
  const uint64_t high = reader.u32();
  return reader.ok() ? std::optional(low | (high << 32)) : std::nullopt;
}

std::string Readuddpath(const Uddrecord& record) {
  return Cuttext({reinterpret_cast<const char*>(record.data.data()), record.data.size()}, PATHLEN - 1);
}

namespace {

void Settlemodel(Asmmodel& model) {
  model.length = std::clamp<int32_t>(model.length, 0, ASM_CODESIZE);
  const bool jumpfits = (model.jumpsize == 1 || model.jumpsize == 4) && model.jumpposition >= 0 &&
                        model.jumpposition + model.jumpsize <= model.length;
  if (!jumpfits) {
    model.jumpsize = 0;
    model.jumpposition = 0;
  }
}

// The element as a record of its kind, settled and put back; an element of another size is left alone.
template <typename Record, typename Settle>
void Settleas(std::span<uint8_t> element, Settle settle) {
  if (element.size() != sizeof(Record)) return;
  Record record;
  std::memcpy(&record, element.data(), sizeof record);
  settle(record);
  std::memcpy(element.data(), &record, sizeof record);
}

}  // namespace

void Settleuddelement(Uddelement kind, std::span<uint8_t> element) {
  switch (kind) {
    case Uddelement::PLAIN: return;
    case Uddelement::TEXT:
      if (!element.empty()) element.back() = 0;
      return;
    case Uddelement::BINARYSTRING:
      Settleas<Binarystring>(element, [](Binarystring& string) {
        string.length = std::clamp<int32_t>(string.length, 0, BINARYSTRING_BYTES);
      });
      return;
    case Uddelement::ASMMODEL: Settleas<Asmmodel>(element, Settlemodel); return;
    case Uddelement::SEQUENCEMODEL:
      Settleas<Sequencemodel>(element, [](Sequencemodel& model) { Settlemodel(model.model); });
      return;
  }
}
