#include "analysis/debuginfo/describe.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "analysis/debuginfo/scopes.h"
#include "analysis/debuginfo/types.h"
#include "base/text.h"
#include "karveth/names.h"

namespace {

constexpr size_t kFirstroom = 64 * 1024;
constexpr int kSlots = 31;             // arguments at EBP+8 .. EBP+128
constexpr int32_t kFirstargument = 8;  // EBP offset of the first argument
constexpr uint32_t kVoid = 0x03;
constexpr size_t kArgumentnamelength = 32;
constexpr uint8_t kCdecl[] = {0x00, 0x40};
constexpr uint8_t kStdcall[] = {0x07, 0x47};

struct Slot {
  uint32_t namekey = 0;
  uint32_t type = 0;
};

// Letters, digits, '$', '@' and '_' stand unquoted in a description; any other name is quoted.
bool Isplainword(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](char c) {
    return Isletter(c) || Isdigit(c) || c == '$' || c == '@' || c == '_';
  });
}

// The name as a description writes it; nothing for a name that no quoting can hold.
std::optional<std::string> Writtenname(std::string_view name) {
  if (Isplainword(name)) return std::string(name);
  if (name.empty() || name.find('"') != std::string_view::npos) return std::nullopt;
  return '"' + std::string(name) + '"';
}

// The argument keyword of a type, empty when the type cannot be described (which ends the argument list).
std::string_view Argumentkeyword(const Module& module, uint32_t type) {
  if (type < DEBUG_PRIMITIVELIMIT) {
    const Primitivetype* primitive = Findprimitivetype(type);
    return primitive ? primitive->keyword : std::string_view();
  }
  const std::span<const uint8_t> record = Typerecord(&module, type);
  if (record.empty()) return {};
  if (Leafof(record) == LEAF_POINTER) return "PTR";
  return Gettypesize(const_cast<Module*>(&module), type) == 4 ? "HEX" : "";
}

std::array<Slot, kSlots> Argumentslots(const Module& module, const Debugscope& procedure) {
  std::array<Slot, kSlots> slots{};
  Forvariables(module, procedure, [&](const Debugvariable& variable) {
    if (variable.kind == DEBUGKIND_BPREL && variable.offset >= kFirstargument && variable.offset % 4 == 0) {
      const int32_t slot = (variable.offset - kFirstargument) / 4;
      if (slot < kSlots) slots[size_t(slot)] = {uint32_t(variable.namekey), uint32_t(variable.type)};
    }
    return true;
  });
  return slots;
}

// An argument's name as its line writes it: its own when it has a usable one, else ArgN.
std::string Argumentname(const Slot& slot, int index) {
  char name[TEXTLEN] = "";
  if (slot.namekey != 0) Findname(slot.namekey, NAMETYPE_DEBUGSTRING, name);
  std::string_view text = std::string_view(name).substr(0, kArgumentnamelength);
  if (text.empty() || text.find_first_of("\",") != std::string_view::npos) return "Arg" + std::to_string(index + 1);
  return std::string(text);
}

}  // namespace

std::string Describeprocedure(const Module& module, const Debugscope& procedure) {
  if (procedure.kind != DEBUGKIND_LOCALPROC && procedure.kind != DEBUGKIND_GLOBALPROC) return {};
  const std::span<const uint8_t> record = Typerecord(&module, procedure.type);
  if (Leafof(record) != LEAF_PROCEDURE) return {};
  const auto returntype = Field32(record, PROCEDURE_RETURN);
  const auto convention = Field16(record, PROCEDURE_CONVENTION);
  const auto parameters = Field16(record, PROCEDURE_PARAMETERS);
  if (!returntype || !convention || !parameters) return {};
  const uint8_t callingconvention = static_cast<uint8_t>(*convention);
  const bool stdcall = std::ranges::find(kStdcall, callingconvention) != std::end(kStdcall);
  if (!stdcall && std::ranges::find(kCdecl, callingconvention) == std::end(kCdecl)) return {};

  const std::array<Slot, kSlots> slots = Argumentslots(module, procedure);
  int count = *parameters;
  // A procedure declared without parameters that sets up a frame may still take arguments from the stack.
  if (count == 0 && *returntype == kVoid && procedure.bodystart != procedure.start)
    while (count < kSlots && slots[size_t(count)].type != 0) ++count;

  char name[TEXTLEN];
  if (Findname(procedure.start, NAMETYPE_LIBRARY, name) == 0) return {};
  const std::optional<std::string> function = Writtenname(name);
  const std::optional<std::string> owner = Writtenname(Fieldtext(module.shortname));
  if (!function || !owner) return {};

  std::string text = stdcall ? "STDFUNC " : "FUNCTION ";
  text += *owner + "." + *function + "\n";
  bool complete = true;
  for (int index = 0; index < count; ++index) {
    const std::string_view keyword = index < kSlots ? Argumentkeyword(module, slots[size_t(index)].type) : "";
    if (keyword.empty()) {
      complete = false;
      break;
    }
    text += "  \"" + Argumentname(slots[size_t(index)], index) + "\" " + std::string(keyword) + "\n";
  }
  // Further arguments of unknown types can only be described for a caller-cleaned procedure.
  if (!complete) {
    if (stdcall) return {};
    text += "  ...\n";
  }
  text += "END\n\n";
  return text;
}

bool Descriptiontext::add(std::string_view description) {
  if (description.empty()) return true;
  const size_t needed = length_ + description.size() + 1;
  if (needed > text_.size()) {
    size_t room = text_ ? text_.size() : kFirstroom;
    while (room < needed) room *= 2;
    if (!text_.resize(room)) return false;
  }
  std::memcpy(text_.data() + length_, description.data(), description.size());
  length_ += description.size();
  text_[length_] = '\0';
  return true;
}
