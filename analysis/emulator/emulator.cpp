#include "analysis/emulator/emulator.h"

#include <cstring>
#include <optional>

#include "codec/disasm/disasm.h"
#include "codec/known/known.h"
#include "engine/settings/options.h"
#include "karveth/known.h"
#include "karveth/modules.h"

namespace {

enum Register { EAX, ECX, EDX, EBX, ESP, EBP, ESI, EDI };

// The 32-bit register that holds each of AL, CL, DL, BL, AH, CH, DH, BH.
constexpr int gReg8to32[8] = {EAX, ECX, EDX, EBX, EAX, ECX, EDX, EBX};

// Operand slots of the result: the destination and the source.
constexpr int kDestination = 0;
constexpr int kSource = 1;

int Typeof(const Disasmresult& result, int slot) { return result.infotype[slot] & 0x3F; }
bool Isreg32(const Disasmresult& result, int slot) { return Typeof(result, slot) == OPTYPE_REG32; }
bool Isdwordmemory(const Disasmresult& result, int slot) { return Typeof(result, slot) == OPTYPE_DWORD; }
int Regnumber(const Disasmresult& result, int slot) { return static_cast<int>(result.infoaddress[slot] & 7); }

// Only a decoded immediate counts as a constant: a zero displacement also sets the zero-constant flag, and a memory
// operand's value is never known here.
bool Isimmediate(const Disasmresult& result, int slot) { return result.operands[slot].type == OPTYPE_IMMEDIATE; }
uint32_t Immediate(const Disasmresult& result, int slot) { return result.operands[slot].constant; }

// The command's 32-bit constant is an address that the loader relocates.
bool Isrelocated(const Disasmresult& result) {
  if (result.fixupbytes <= 0) return false;
  const uint32_t at = result.address + static_cast<uint32_t>(result.fixupstart);
  const Fixup* fixup = Findfixup(nullptr, at);
  return fixup && fixup->address == at;
}

void Forget(Knownregisters& known, int reg) { known.states[reg] = KNOWN_UNKNOWN; }

void Set(Knownregisters& known, int reg, uint32_t value, int state) {
  known.values[reg] = value;
  known.states[reg] = state;
}

bool Isnumber(int state) { return state == KNOWN_CONSTANT || state == KNOWN_FIXUP; }

struct Knownvalue {
  uint32_t value;
  int state;
};

// What is known of a 32-bit operand: a register's tracked value, a dword in memory's loaded address, or an
// immediate; nothing for other operands.
std::optional<Knownvalue> Operandvalue(const Disasmresult& result, int slot) {
  if (Isreg32(result, slot)) {
    const int reg = Regnumber(result, slot);
    return Knownvalue{result.known.values[reg], result.known.states[reg]};
  }
  if (Isdwordmemory(result, slot))
    return Knownvalue{result.infoaddress[slot], result.infovalid[slot] ? KNOWN_LOADED : KNOWN_UNKNOWN};
  if (Isimmediate(result, slot))
    return Knownvalue{Immediate(result, slot), Isrelocated(result) ? KNOWN_FIXUP : KNOWN_CONSTANT};
  return std::nullopt;
}

// Forgets what an 8- or 16-bit destination register changes. Returns the number of a 32-bit destination register,
// or -1 when the handler has nothing more to do.
int Destination(Disasmresult& result) {
  const int type = Typeof(result, kDestination);
  const int number = Regnumber(result, kDestination);
  if (type == OPTYPE_REG8) Forget(result.known, gReg8to32[number]);
  if (type == OPTYPE_REG16) Forget(result.known, number);
  return type == OPTYPE_REG32 ? number : -1;
}

template <int... Registers>
void Forgetset(Disasmresult* result) {
  (Forget(result->known, Registers), ...);
}

void Emulatenone(Disasmresult*) {}

void Emulatedestination(Disasmresult* result) {
  const int reg = Destination(*result);
  if (reg >= 0) Forget(result->known, reg);
}

void Emulateesp(Disasmresult* result) {
  Forget(result->known, ESP);
  result->known.stackdepth = 0;
}

void Emulatemov(Disasmresult* result) {
  Knownregisters& known = result->known;
  const int reg = Destination(*result);
  if (reg < 0) return;
  if (const std::optional<Knownvalue> source = Operandvalue(*result, kSource))
    Set(known, reg, source->value, source->state);
  else
    Forget(known, reg);
}

// How XOR, AND and OR treat a register combined with a register or a constant. `absorbing`: the operand value that
// fixes the result whatever the register held (0 for AND, all ones for OR); `selfcancels`: the register combined with
// itself gives 0 (XOR).
struct Bitwiserule {
  uint32_t (*combine)(uint32_t, uint32_t);
  bool hasabsorbing;
  uint32_t absorbing;
  bool selfcancels;
};

uint32_t Exclusiveor(uint32_t first, uint32_t second) { return first ^ second; }
uint32_t Bitand(uint32_t first, uint32_t second) { return first & second; }
uint32_t Bitor(uint32_t first, uint32_t second) { return first | second; }

constexpr Bitwiserule kXor{Exclusiveor, false, 0, true};
constexpr Bitwiserule kAnd{Bitand, true, 0, false};
constexpr Bitwiserule kOr{Bitor, true, 0xFFFFFFFFu, false};

template <const Bitwiserule& rule>
void Emulatebitwise(Disasmresult* result) {
  Knownregisters& known = result->known;
  const int reg = Destination(*result);
  if (reg < 0) return;
  const bool constant = known.states[reg] == KNOWN_CONSTANT;
  if (Isreg32(*result, kSource)) {
    const int source = Regnumber(*result, kSource);
    const uint32_t value = known.values[source];
    if (rule.selfcancels && source == reg)
      Set(known, reg, 0, KNOWN_CONSTANT);
    else if (known.states[source] == KNOWN_CONSTANT && (constant || (rule.hasabsorbing && value == rule.absorbing)))
      Set(known, reg, rule.combine(known.values[reg], value), KNOWN_CONSTANT);
    else
      Forget(known, reg);
  } else if (Isimmediate(*result, kSource)) {
    const uint32_t value = Immediate(*result, kSource);
    if (rule.hasabsorbing && value == rule.absorbing)
      Set(known, reg, value, KNOWN_CONSTANT);
    else if (!Isrelocated(*result) && constant)
      Set(known, reg, rule.combine(known.values[reg], value), KNOWN_CONSTANT);
    else
      Forget(known, reg);
  } else {
    Forget(known, reg);
  }
}

// Empties the pushed values when ESP moves by a known amount: what was pushed is no longer where it was.
void Movestack(Knownregisters& known, int reg) {
  if (reg == ESP) known.stackdepth = 0;
}

void Emulateadd(Disasmresult* result) {
  Knownregisters& known = result->known;
  const int reg = Destination(*result);
  if (reg < 0) return;
  int& state = known.states[reg];
  if (Isreg32(*result, kSource)) {
    const int source = Regnumber(*result, kSource);
    const int other = known.states[source];
    if (Isnumber(state) && other == KNOWN_CONSTANT) {
      known.values[reg] += known.values[source];
    } else if (state == KNOWN_CONSTANT && other == KNOWN_FIXUP) {
      known.values[reg] += known.values[source];
      state = KNOWN_FIXUP;
    } else {
      state = KNOWN_UNKNOWN;
    }
  } else if (Isimmediate(*result, kSource) && Isnumber(state)) {
    Movestack(known, reg);
    // A relocated address plus a constant stays relocated; the sum of two relocated addresses is no address.
    if (Isrelocated(*result)) state = state == KNOWN_CONSTANT ? KNOWN_FIXUP : KNOWN_UNKNOWN;
    known.values[reg] += Immediate(*result, kSource);
  } else {
    state = KNOWN_UNKNOWN;
  }
}

void Emulatesub(Disasmresult* result) {
  Knownregisters& known = result->known;
  const int reg = Destination(*result);
  if (reg < 0) return;
  int& state = known.states[reg];
  if (Isreg32(*result, kSource)) {
    const int source = Regnumber(*result, kSource);
    if (source == reg)
      Set(known, reg, 0, KNOWN_CONSTANT);
    else if (Isnumber(state) && known.states[source] == KNOWN_CONSTANT)
      known.values[reg] -= known.values[source];
    else
      state = KNOWN_UNKNOWN;
  } else if (Isimmediate(*result, kSource) && state == KNOWN_CONSTANT) {
    Movestack(known, reg);
    if (Isrelocated(*result)) state = KNOWN_UNKNOWN;
    known.values[reg] -= Immediate(*result, kSource);
  } else {
    state = KNOWN_UNKNOWN;
  }
}

// INC, DEC, NOT and NEG: `numbers` says whether a relocated address may be changed too.
template <uint32_t (*Change)(uint32_t), bool numbers>
void Emulateunary(Disasmresult* result) {
  Knownregisters& known = result->known;
  const int reg = Destination(*result);
  if (reg < 0) return;
  const int state = known.states[reg];
  if (state == KNOWN_CONSTANT || (numbers && state == KNOWN_FIXUP))
    known.values[reg] = Change(known.values[reg]);
  else
    Forget(known, reg);
}

uint32_t Increment(uint32_t value) { return value + 1; }
uint32_t Decrement(uint32_t value) { return value - 1; }
uint32_t Complement(uint32_t value) { return ~value; }
uint32_t Negate(uint32_t value) { return 0u - value; }

void Emulatepush(Disasmresult* result) {
  Knownregisters& known = result->known;
  if (known.stackdepth < 0) known.stackdepth = 0;
  if (known.stackdepth >= KNOWN_STACKSLOTS) {
    std::memmove(known.pushedvalues, known.pushedvalues + 1, sizeof known.pushedvalues - sizeof(uint32_t));
    std::memmove(known.pushedstates, known.pushedstates + 1, sizeof known.pushedstates - sizeof(int32_t));
    known.stackdepth = KNOWN_STACKSLOTS - 1;
  }
  const Knownvalue pushed = Operandvalue(*result, kDestination).value_or(Knownvalue{0, KNOWN_UNKNOWN});
  known.pushedvalues[known.stackdepth] = pushed.value;
  known.pushedstates[known.stackdepth] = pushed.state;
  known.stackdepth++;
}

void Emulatepop(Disasmresult* result) {
  Knownregisters& known = result->known;
  uint32_t value = 0;
  int state = KNOWN_UNKNOWN;
  if (known.stackdepth > KNOWN_STACKSLOTS) known.stackdepth = KNOWN_STACKSLOTS;
  if (known.stackdepth > 0) {
    known.stackdepth--;
    value = known.pushedvalues[known.stackdepth];
    state = known.pushedstates[known.stackdepth];
  }
  known.values[ESP] += 4;
  if (Isreg32(*result, kDestination)) Set(known, Regnumber(*result, kDestination), value, state);
}

void Emulatelea(Disasmresult* result) {
  Knownregisters& known = result->known;
  const int reg = Destination(*result);
  if (reg < 0) return;
  const bool relocated = known.memorystate == KNOWN_CONSTANT && Isrelocated(*result);
  Set(known, reg, known.memoryaddress, relocated ? KNOWN_FIXUP : known.memorystate);
}

// What a known function with stack arguments does to the pushed values: removes its arguments, or all of them when
// their number depends on a format or on the caller.
void Removearguments(Knownregisters& known, const char* arguments) {
  int items = 0;
  const char* item = arguments;
  while (*item != '\0') {
    const bool format = std::strchr("MOST", item[0]) && item[0] != '\0' && item[1] == '=';
    if (format || std::strncmp(item, "...", 3) == 0) {
      known.stackdepth = 0;
      return;
    }
    items++;
    const char* comma = std::strchr(item, ',');
    if (!comma) break;
    item = comma + 1;
  }
  known.stackdepth = known.stackdepth > items ? known.stackdepth - items : 0;
}

void Emulatecall(Disasmresult* result) {
  Knownregisters& known = result->known;
  const char* description = nullptr;
  const bool reg32 = Isreg32(*result, kDestination);
  const int reg = Regnumber(*result, kDestination);
  if (reg32 && Isnumber(known.states[reg])) {
    description = Findknownfunction(known.values[reg], FINDKNOWN_CODE, 0, nullptr);
  } else {
    if (result->destination != 0) description = Findknownfunction(result->destination, FINDKNOWN_CODE, 0, nullptr);
    if (!description && result->infovalid[kDestination] && !reg32)
      description = Findknownfunction(result->infoaddress[kDestination], FINDKNOWN_SLOT, 0, nullptr);
    if (reg32 && known.states[reg] == KNOWN_LOADED)
      description = Findknownfunction(known.values[reg], FINDKNOWN_SLOT, 0, nullptr);
  }
  if (description && (static_cast<uint8_t>(description[0]) & 1) != 0) {
    Forgetset<EAX, ECX, EDX, ESP>(result);
    Removearguments(known, description + 1);
    return;
  }
  if (gPreserveregisters)
    Forgetset<EAX, ECX, EDX, ESP>(result);
  else
    std::memset(known.states, 0, sizeof known.states);
  known.stackdepth = 0;
}

}  // namespace

void Installemulators() {
  static constexpr struct {
    int role;
    Emulator handler;
  } kHandlers[] = {
      {EMU_KEEP, Emulatenone},
      {EMU_DEST, Emulatedestination},
      {EMU_EAX, Forgetset<EAX>},
      {EMU_EAXEDX, Forgetset<EAX, EDX>},
      {EMU_ECX, Forgetset<ECX>},
      {EMU_RETURN, Emulateesp},
      {EMU_ECXESIEDI, Forgetset<ECX, ESI, EDI>},
      {EMU_ESIEDI, Forgetset<ESI, EDI>},
      {EMU_EAXECXESI, Forgetset<EAX, ECX, ESI>},
      {EMU_EAXESI, Forgetset<EAX, ESI>},
      {EMU_ECXESI, Forgetset<ECX, ESI>},
      {EMU_ECXEDI, Forgetset<ECX, EDI>},
      {EMU_EDI, Forgetset<EDI>},
      {EMU_ESI, Forgetset<ESI>},
      {EMU_MOV, Emulatemov},
      {EMU_XOR, Emulatebitwise<kXor>},
      {EMU_ADD, Emulateadd},
      {EMU_SUB, Emulatesub},
      {EMU_AND, Emulatebitwise<kAnd>},
      {EMU_OR, Emulatebitwise<kOr>},
      {EMU_INC, Emulateunary<Increment, true>},
      {EMU_DEC, Emulateunary<Decrement, true>},
      {EMU_NOT, Emulateunary<Complement, false>},
      {EMU_NEG, Emulateunary<Negate, false>},
      {EMU_PUSH, Emulatepush},
      {EMU_POP, Emulatepop},
      {EMU_LEA, Emulatelea},
      {EMU_CALL, Emulatecall},
  };
  for (const auto& entry : kHandlers) Setemulator(entry.role, entry.handler);
}
