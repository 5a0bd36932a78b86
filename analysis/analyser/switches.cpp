#include "analysis/analyser/switches.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/analyser/following.h"
#include "analysis/analyser/intervals.h"
#include "analysis/records/jumpreferences.h"
#include "base/bytes.h"
#include "base/text.h"
#include "codec/codenames/codenames.h"
#include "codec/commands/names.h"
#include "codec/walk/codebytes.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "karveth/disasm.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"
#include "karveth/texthelpers.h"
#include "karveth/threads.h"

namespace {

constexpr uint8_t kSwitchmark = 0x80;  // mark bit: the command belongs to the switch attempt
constexpr uint32_t kNodestination = 0xFFFFFFFFu;
constexpr int kNoregister = -1;
constexpr int kByteregister = 0x80;  // AL..BL are 0x80..0x83
constexpr size_t kMaxstates = 1024;
constexpr size_t kStatelimit = 1022;
constexpr uint32_t kMinroom = 32;
constexpr uint32_t kStartroom = 7;
constexpr int64_t kMaxtablevalues = 16384;
constexpr int64_t kMaxpathvalues = 63;
constexpr size_t kCasecommentcut = 177;
constexpr int32_t kLowestsignedcase = 0x3FFF;  // a signed switch shows values down to minus this
constexpr uint32_t kMinusone = 0xFFFFFFFFu;
constexpr uint32_t kLowbyte = 0xFF;
constexpr uint32_t kTableentry = 4;  // bytes of a jump table's entry

enum Stateflags : uint32_t {
  STATE_NOFLAGS = 0x1,   // no usable comparison flags: a conditional jump is not split
  STATE_COMPARED = 0x2,  // a comparison has just been made
  STATE_BYJUMP = 0x4,    // the path arrived by a jump
};

struct Switchstate {
  uint32_t flags = STATE_NOFLAGS;
  uint32_t position = 0;
  uint32_t destination = kNodestination;
  uint32_t bias = 0;
  uint32_t adjustment = 0;
  uint32_t bound = 0;
  int reg = kNoregister;
  Intervalset values;
  bool known[REGISTERS_GENERAL] = {};
  uint32_t knownvalues[REGISTERS_GENERAL] = {};
};

struct Casepair {
  uint32_t destination;
  uint32_t value;
};

int Fullregister(int reg) { return reg >= kByteregister ? reg - kByteregister : reg; }

bool Relocatedafterfirst(const Analysisrun& run, uint32_t offset, uint32_t length) {
  for (uint32_t k = 1; k < length; ++k)
    if (run.underreloc(offset + k)) return true;
  return false;
}

uint32_t Signextended(uint8_t byte) { return static_cast<uint32_t>(static_cast<int8_t>(byte)); }

// The bytes of the command at a position of the code, and how many the code still holds from there.
struct Codeat {
  const uint8_t* bytes;
  uint32_t room;
  uint8_t modrm;  // the second byte, 0 when the code ends before it
  bool has(uint32_t count) const { return room >= count; }
};

Codeat Codeof(const Analysisrun& run, uint32_t at) {
  const uint8_t* bytes = &run.copy[at];
  const uint32_t room = run.codesize - at;
  return {bytes, room, room > 1 ? bytes[1] : uint8_t{0}};
}

// What a command does to the selector: changes it by a constant, compares it and leaves it, or changes it with a
// carry that says nothing of the selector (INC and DEC of the register that holds a byte selector).
enum class Compareoutcome { Changed, Compared, Changednocarry };

struct Compare {
  uint32_t length = 0;
  uint32_t subtracted = 0;  // what the command subtracts from the selector, or compares it with
  int reg = kNoregister;
  Compareoutcome outcome = Compareoutcome::Changed;
};

bool Tracks(const Switchstate& state, int reg) { return state.reg == kNoregister || state.reg == reg; }

bool Isaddsubcmp(int operation) { return operation == ARITH_ADD || operation == ARITH_SUB || operation == ARITH_CMP; }

// ADD, SUB or CMP of the selector with `value`.
Compare Bysubtraction(int operation, uint32_t length, uint32_t value, int reg) {
  const Compareoutcome outcome = operation == ARITH_CMP ? Compareoutcome::Compared : Compareoutcome::Changed;
  return {length, operation == ARITH_ADD ? 0u - value : value, reg, outcome};
}

Compare Withzero(uint32_t length, int reg) { return {length, 0, reg, Compareoutcome::Compared}; }

// OR, AND or TEST of a register with itself, which compares it with zero.
Compare Matchselftest(const Codeat& code, bool bytes) {
  const int rm = Modrmrm(code.modrm);
  if (!code.has(2) || !Isregisterform(code.modrm) || rm != Modrmreg(code.modrm)) return {};
  if (!bytes) return Withzero(2, rm);
  return rm < kLowbyteregisters ? Withzero(2, kByteregister | rm) : Compare{};
}

// ADD, SUB or CMP between two registers, the one other than the selector holding a known value.
Compare Matchregisterarithmetic(const Switchstate& state, const Codeat& code, int operation, bool intorm) {
  if (!code.has(2) || !Isregisterform(code.modrm)) return {};
  const int destination = intorm ? Modrmrm(code.modrm) : Modrmreg(code.modrm);
  const int source = intorm ? Modrmreg(code.modrm) : Modrmrm(code.modrm);
  if (!Tracks(state, destination) || !state.known[source]) return {};
  return Bysubtraction(operation, 2, state.knownvalues[source], destination);
}

// The one-byte arithmetic opcodes: ADD, SUB and CMP between registers or of the accumulator with an immediate, and
// OR and AND of a register with itself.
Compare Matcharithmetic(const Switchstate& state, const Codeat& code) {
  const int operation = code.bytes[0] >> 3;
  const int form = code.bytes[0] & kOpcoderegistermask;
  const bool selftest = operation == ARITH_OR || operation == ARITH_AND;
  if (!selftest && !Isaddsubcmp(operation)) return {};
  switch (form) {
    case ARITHFORM_RM8REG8:
    case ARITHFORM_REG8RM8: return selftest ? Matchselftest(code, true) : Compare{};
    case ARITHFORM_RMREG:
    case ARITHFORM_REGRM:
      if (selftest) return Matchselftest(code, false);
      return Matchregisterarithmetic(state, code, operation, form == ARITHFORM_RMREG);
    case ARITHFORM_ALIMM8:
      if (selftest || !code.has(2)) return {};
      return Bysubtraction(operation, 2, code.bytes[1], kByteregister);
    case ARITHFORM_EAXIMM32:
      if (selftest || !code.has(5)) return {};
      return Bysubtraction(operation, 5, Load<uint32_t>(code.bytes + 1), REG_EAX);
    default: return {};
  }
}

// ADD, SUB or CMP of a register with an immediate.
Compare Matchimmediatearithmetic(const Codeat& code) {
  const uint8_t op = code.bytes[0];
  const int operation = Modrmreg(code.modrm), rm = Modrmrm(code.modrm);
  if (!Isregisterform(code.modrm) || !Isaddsubcmp(operation)) return {};
  if (op == kArithmeticimm8) {
    if (!code.has(3) || rm >= kLowbyteregisters) return {};
    return Bysubtraction(operation, 3, code.bytes[2], kByteregister | rm);
  }
  const bool imm32 = op == kArithmeticimm32;
  const uint32_t length = imm32 ? 6 : 3;
  if (!code.has(length)) return {};
  return Bysubtraction(operation, length, imm32 ? Load<uint32_t>(code.bytes + 2) : Signextended(code.bytes[2]), rm);
}

// TEST of a register with all bits set, which compares it with zero.
Compare Matchtestallbits(const Codeat& code) {
  const uint8_t* c = code.bytes;
  const int rm = Modrmrm(code.modrm);
  const bool registertest = Isregisterform(code.modrm) && Modrmreg(code.modrm) == EXTENSION_TEST;
  switch (c[0]) {
    case kTestal: return code.has(2) && c[1] == kLowbyte ? Withzero(2, kByteregister) : Compare{};
    case kTesteax: return code.has(5) && Load<uint32_t>(c + 1) == kMinusone ? Withzero(5, REG_EAX) : Compare{};
    case kUnarygroup8:
      if (!code.has(3) || !registertest || rm >= kLowbyteregisters || c[2] != kLowbyte) return {};
      return Withzero(3, kByteregister | rm);
    case kUnarygroup32:
      if (!code.has(6) || !registertest || Load<uint32_t>(c + 2) != kMinusone) return {};
      return Withzero(6, rm);
    default: return {};
  }
}

// INC and DEC of a register.
Compare Matchincdec(const Switchstate& state, const Codeat& code) {
  const uint8_t op = code.bytes[0];
  if (op == kIncdecgroup8 || op == kIncdecgroup32) {
    const int extension = Modrmreg(code.modrm), rm = Modrmrm(code.modrm);
    const bool bytes = op == kIncdecgroup8;
    if (!code.has(2) || !Isregisterform(code.modrm) || extension > EXTENSION_DEC) return {};
    if (bytes && rm >= kLowbyteregisters) return {};
    return {2, extension == EXTENSION_INC ? kMinusone : 1u, bytes ? kByteregister | rm : rm, Compareoutcome::Changed};
  }
  const uint8_t base = op & kOpcodebasemask;
  if (base != kIncregister && base != kDecregister) return {};
  const int reg = op & kOpcoderegistermask;
  const uint32_t subtracted = base == kIncregister ? kMinusone : 1u;
  if (state.reg >= kByteregister && Fullregister(state.reg) == reg)
    return {1, subtracted, state.reg, Compareoutcome::Changednocarry};
  return {1, subtracted, reg, Compareoutcome::Changed};
}

// A command that compares the selector or changes it by a constant, before a conditional jump tests it.
Compare Matchcompare(const Analysisrun& run, const Switchstate& state, uint32_t at) {
  const Codeat code = Codeof(run, at);
  const uint8_t op = code.bytes[0];
  Compare match;
  if (op < kIncregister)
    match = Matcharithmetic(state, code);
  else if (op == kTest8 || op == kTest32)
    match = Matchselftest(code, op == kTest8);
  else if (op == kArithmeticimm8 || op == kArithmeticimm32 || op == kArithmeticsignedimm8)
    match = Matchimmediatearithmetic(code);
  else if (op == kTestal || op == kTesteax || op == kUnarygroup8 || op == kUnarygroup32)
    match = Matchtestallbits(code);
  else
    match = Matchincdec(state, code);
  if (match.length == 0 || match.reg == REG_ESP || Relocatedafterfirst(run, at, match.length)) return {};
  if (!Tracks(state, match.reg)) return {};
  return match;
}

struct Lea {
  uint32_t length = 0;
  int reg = kNoregister;
  uint32_t subtracted = 0;
};

// LEA of one unscaled register plus a constant: the tracked selector, or any register before one is tracked.
Lea Matchlea(const Analysisrun& run, uint32_t at, int tracked) {
  if (run.copy[at] != kLea || tracked >= kByteregister) return {};
  Disasmresult result;
  const uint32_t length = Decodeat(run, at, result, DISASMMODE_TYPES);
  if (length == 0 || result.error) return {};
  const Operandrecord& address = result.operands[1];
  int used = kNoregister, registers = 0;
  bool scaled = false;
  for (int r = 0; r < REGISTERS_GENERAL; ++r) {
    if (address.scale[r] == 0) continue;
    ++registers;
    used = r;
    scaled = address.scale[r] != 1;
  }
  if (registers != 1 || scaled || (tracked != kNoregister && used != tracked)) return {};
  return {length, Modrmreg(run.copy[at + 1]), 0u - address.constant};
}

struct Constantload {
  uint32_t length = 0;
  uint32_t value = 0;
  int reg = kNoregister;
  bool setsflags = false;
};

// POP of a register at `offset` of the command: its length, with the register; 0 when there is none.
uint32_t Poppedat(const Codeat& code, uint32_t offset, int& reg) {
  const uint8_t* c = code.bytes;
  if (code.room > offset && (c[offset] & kOpcodebasemask) == kPopregister) {
    reg = c[offset] & kOpcoderegistermask;
    return 1;
  }
  if (code.room > offset + 1 && c[offset] == kPopmemory && Isregisterform(c[offset + 1]) &&
      Modrmreg(c[offset + 1]) == 0) {
    reg = Modrmrm(c[offset + 1]);
    return 2;
  }
  return 0;
}

// A register given a constant value: zeroed by AND, SUB or XOR, loaded by MOV or LEA, or pushed and popped.
Constantload Matchconstantload(const Analysisrun& run, uint32_t at) {
  const Codeat code = Codeof(run, at);
  const uint8_t* c = code.bytes;
  const uint8_t op = c[0], modrm = code.modrm;
  const int rm = Modrmrm(modrm), reg = Modrmreg(modrm);
  const bool registerform = Isregisterform(modrm);
  Constantload match;
  auto set = [&](uint32_t length, uint32_t value, int into, bool flags) {
    if (code.has(length)) match = {length, value, into, flags};
  };
  const bool zeroing =
      op == Arithmeticopcode(ARITH_SUB, ARITHFORM_RMREG) || op == Arithmeticopcode(ARITH_SUB, ARITHFORM_REGRM) ||
      op == Arithmeticopcode(ARITH_XOR, ARITHFORM_RMREG) || op == Arithmeticopcode(ARITH_XOR, ARITHFORM_REGRM);
  const bool andregister = registerform && reg == ARITH_AND;
  if (op == Arithmeticopcode(ARITH_AND, ARITHFORM_EAXIMM32) && code.has(5) && Load<uint32_t>(c + 1) == 0) {
    set(5, 0, REG_EAX, true);
  } else if (zeroing && registerform && rm == reg) {
    set(2, 0, rm, true);
  } else if (op == kPushimmediate8 && code.has(2)) {
    int popped = kNoregister;
    if (const uint32_t pop = Poppedat(code, 2, popped)) set(2 + pop, Signextended(c[1]), popped, false);
  } else if (op == kPushimmediate && code.has(5)) {
    int popped = kNoregister;
    if (const uint32_t pop = Poppedat(code, 5, popped)) set(5 + pop, Load<uint32_t>(c + 1), popped, false);
  } else if (op == kArithmeticimm32 && code.has(6) && andregister && Load<uint32_t>(c + 2) == 0) {
    set(6, 0, rm, true);
  } else if (op == kArithmeticsignedimm8 && code.has(3) && andregister && c[2] == 0) {
    set(3, 0, rm, true);
  } else if (op == kLea && code.has(6) && Modrmmod(modrm) == MOD_NODISPLACEMENT && rm == RM_DISPLACEMENT) {
    set(6, Load<uint32_t>(c + 2), reg, false);
  } else if ((op & kOpcodebasemask) == kMovimmediate && code.has(7) && Isregisterform(c[6])) {
    // Counted only when the next command works between registers: the compare that uses the value.
    set(5, Load<uint32_t>(c + 1), op & kOpcoderegistermask, false);
  } else if (op == kMovstoreimmediate && code.has(6) && registerform && reg == 0) {
    set(6, Load<uint32_t>(c + 2), rm, false);
  }
  if (match.length == 0 || match.reg == REG_ESP || Relocatedafterfirst(run, at, match.length)) return {};
  return match;
}

struct Jump {
  uint32_t length = 0;
  uint32_t destination = 0;
  int condition = 0;  // a Conditioncode, or kUnconditional
};
constexpr int kUnconditional = 0x10;

// JMP or a Jcc whose condition a compare can decide.
Jump Matchjump(const Analysisrun& run, uint32_t at) {
  const Codeat code = Codeof(run, at);
  const uint8_t* c = code.bytes;
  Jump jump;
  if (c[0] == kJumprelative && code.has(5))
    jump = {5, at + 5 + Load<uint32_t>(c + 1), kUnconditional};
  else if (c[0] == kJumpshort && code.has(2))
    jump = {2, at + 2 + Signextended(c[1]), kUnconditional};
  else if (c[0] == kTwobyteescape && code.has(6) && (c[1] & ~kConditionmask) == kJumpnearconditional)
    jump = {6, at + 6 + Load<uint32_t>(c + 2), c[1] & kConditionmask};
  else if ((c[0] & ~kConditionmask) == kJumpshortconditional && code.has(2))
    jump = {2, at + 2 + Signextended(c[1]), c[0] & kConditionmask};
  else
    return {};
  // Overflow, sign and parity say nothing of the order of the values.
  static constexpr int kRefused[] = {CONDITION_O, CONDITION_NO, CONDITION_S, CONDITION_NS, CONDITION_PE, CONDITION_PO};
  for (const int refused : kRefused)
    if (jump.condition == refused) return {};
  return jump;
}

struct Tablejump {
  uint32_t length = 0;
  uint32_t table = 0;
  uint32_t indextable = 0;
};

// JMP [reg*4+table], optionally after a CS or DS prefix: the length, or 0.
uint32_t Plaintablejump(const Analysisrun& run, uint32_t at, int reg, uint32_t& table) {
  constexpr uint32_t kLength = 7;  // opcode, ModRM, SIB and the table's address
  uint32_t prefix = 0;
  if (at < run.codesize && (run.copy[at] == kSegmentprefixes[SEG_CS] || run.copy[at] == kSegmentprefixes[SEG_DS]))
    prefix = 1;
  at += prefix;
  if (uint64_t{at} + kLength > run.codesize) return 0;
  const uint8_t* c = &run.copy[at];
  if (c[0] != kIncdecgroup32 || c[1] != Modrmbyte(MOD_NODISPLACEMENT, EXTENSION_JUMPINDIRECT, RM_SIB) ||
      c[2] != Sibbyte(SIB_SCALE4, reg, SIB_NOBASE))
    return 0;
  table = Load<uint32_t>(c + 3);
  return prefix + kLength;
}

// A byte load whose address is [tracked + displacement] only; the destination's register number.
bool Byteload(const Analysisrun& run, uint32_t at, int addressregister, uint32_t& length, uint32_t& displacement) {
  Disasmresult result;
  length = Decodeat(run, at, result, DISASMMODE_TYPES);
  if (length == 0 || result.error || Relevantwarnings(result.warnings)) return false;
  if (result.memorytype != OPTYPE_BYTE) return false;
  const Operandrecord& address = result.operands[1];
  for (int r = 0; r < REGISTERS_GENERAL; ++r)
    if (address.scale[r] != (r == addressregister ? 1 : 0)) return false;
  displacement = address.constant;
  return displacement != 0;
}

// A jump through a table indexed by the selector, directly or through a table of byte indices.
Tablejump Matchtablejump(const Analysisrun& run, const Switchstate& state, uint32_t at) {
  const int tracked = state.reg;
  if (tracked == kNoregister) return {};
  const int full = Fullregister(tracked);
  const Codeat code = Codeof(run, at);
  const uint8_t* c = code.bytes;
  uint32_t table = 0;
  if (tracked < kByteregister) {
    if (const uint32_t length = Plaintablejump(run, at, tracked, table)) return {length, table, 0};
  }
  // MOV r8, [selector + indices], then the jump through the register.
  if (code.has(3) && c[0] == kMovload8 && !Isregisterform(c[1])) {
    const int destination = Modrmreg(c[1]);
    uint32_t length = 0, displacement = 0;
    const bool intotracked = tracked >= kByteregister && destination == full;
    const bool intoknown = destination < kLowbyteregisters && destination != full && state.known[destination] &&
                           state.knownvalues[destination] < kBytevalues;
    if ((intotracked || intoknown) && Byteload(run, at, full, length, displacement))
      if (const uint32_t jump = Plaintablejump(run, at + length, destination, table))
        return {length + jump, table, displacement};
  }
  // MOVZX of the byte selector or of a byte index, then the jump.
  if (code.has(4) && c[0] == kTwobyteescape && c[1] == kMovzx8) {
    const int destination = Modrmreg(c[2]);
    if (Isregisterform(c[2])) {
      if (tracked >= kByteregister && Modrmrm(c[2]) == full)
        if (const uint32_t jump = Plaintablejump(run, at + 3, destination, table)) return {3 + jump, table, 0};
    } else {
      uint32_t length = 0, displacement = 0;
      if (Byteload(run, at, full, length, displacement))
        if (const uint32_t jump = Plaintablejump(run, at + length, destination, table))
          return {length + jump, table, displacement};
    }
  }
  // AND EAX, 0FF of the selector AL, then the jump.
  if (tracked == kByteregister && code.has(5) && c[0] == Arithmeticopcode(ARITH_AND, ARITHFORM_EAXIMM32) &&
      Load<uint32_t>(c + 1) == kLowbyte)
    if (const uint32_t jump = Plaintablejump(run, at + 5, REG_EAX, table)) return {5 + jump, table, 0};
  return {};
}

struct Registercopy {
  uint32_t length = 0;
  int reg = kNoregister;
};

// MOV of the selector into another register.
Registercopy Matchregistercopy(const Analysisrun& run, uint32_t at, int tracked) {
  if (tracked == kNoregister || tracked >= kByteregister || uint64_t{at} + 2 > run.codesize) return {};
  const uint8_t op = run.copy[at], modrm = run.copy[at + 1];
  if (!Isregisterform(modrm)) return {};
  const int rm = Modrmrm(modrm), reg = Modrmreg(modrm);
  if (op == kMovstore && reg == tracked) return {2, rm};
  if (op == kMovload && rm == tracked) return {2, reg};
  return {};
}

// A command that leaves the selector and the flags alone; the registers it writes are forgotten as known.
uint32_t Matchneutral(const Analysisrun& run, Switchstate& state, uint32_t at) {
  Disasmresult result;
  const uint32_t length = Decodeat(run, at, result, DISASMMODE_TYPES);
  if (length == 0 || result.error || Relevantwarnings(result.warnings) || result.changesflags) return 0;
  const bool push = (result.commandtype & CMDCLASS_MASK) == CMDCLASS_PUSH;
  const Operandrecord& first = result.operands[0];
  const int full = state.reg == kNoregister ? kNoregister : Fullregister(state.reg);
  const bool touchestracked = (first.type & OPTYPE_REGISTER) && full != kNoregister && first.scale[full] != 0;
  if (!push && touchestracked) return 0;
  for (size_t k = 0; k < std::size(result.operands); ++k) {
    const Operandrecord& operand = result.operands[k];
    if (!result.written[k] || !(operand.type & OPTYPE_REGISTER)) continue;
    for (int r = 0; r < REGISTERS_GENERAL; ++r)
      if (operand.scale[r]) state.known[r] = false;
  }
  return length;
}

uint32_t Previousitem(const Analysisrun& run, uint32_t offset) {
  if (offset == 0) return 0;
  uint32_t at = offset - 1;
  while (at > 0 && Iscontinuation(run.map[at])) --at;
  return at;
}

int Referencesto(const Analysisrun& run, uint32_t destination) {
  const int first = Findjumpreference(run.module, destination);
  if (first < 0) return 0;
  int count = 0;
  for (int k = first; k < run.module->jumpreferencecount && run.module->jumpreferences[k].destination == destination;
       ++k)
    ++count;
  return count;
}

enum class Defaultstate { None, One, Ambiguous };

struct Attempt {
  uint32_t start = 0;
  std::vector<Switchstate> states;
  std::vector<Casepair> pairs;
  std::vector<uint32_t> marked;
  Defaultstate defaultstate = Defaultstate::None;
  uint32_t defaultcase = 0;
  bool realswitch = false;
  bool abandoned = false;
};

bool Pairroom(const Attempt& attempt) { return attempt.pairs.size() < ANALYSIS_WORKLIST / 2; }

void Addpair(Attempt& attempt, uint32_t destination, uint32_t value) {
  if (Pairroom(attempt)) attempt.pairs.push_back({destination, value});
}

void Endpath(Attempt& attempt, const Switchstate& state) {
  if (state.destination == kNodestination) return;
  const int64_t count = Countintervalvalues(state.values);
  if (count >= 1 && count <= kMaxpathvalues) {
    for (int k = 0; k < state.values.count; ++k)
      for (uint64_t v = state.values.lows[k]; v <= state.values.highs[k]; ++v)
        Addpair(attempt, state.destination, static_cast<uint32_t>(v));
    return;
  }
  if (attempt.defaultstate == Defaultstate::None) {
    attempt.defaultstate = Defaultstate::One;
    attempt.defaultcase = state.destination;
  } else if (attempt.defaultcase != state.destination) {
    attempt.defaultstate = Defaultstate::Ambiguous;
  }
}

void Mark(Analysisrun& run, Attempt& attempt, uint32_t at) {
  if (!(run.marks[at] & kSwitchmark)) attempt.marked.push_back(at);
  run.marks[at] |= kSwitchmark;
}

// Splits a path at a conditional jump: `state` goes on, and a copy takes the jump unless the condition says not. The
// selector less the bias was compared with the bound less the bias, so unsigned conditions order the values from the
// bias on, and signed ones from the bias plus INT32_MIN.
void Splitatjump(Attempt& attempt, Switchstate& state, const Jump& jump, uint32_t next) {
  const uint32_t bias = state.bias, bound = state.bound;
  Switchstate taken = state;
  taken.position = taken.destination = jump.destination;
  taken.flags |= STATE_BYJUMP;
  state.position = state.destination = next;
  bool copy = true;
  auto unsignedrange = [](Switchstate& s, uint32_t low, uint32_t high) { Removeunsignedrange(s.values, low, high); };
  auto signedrange = [](Switchstate& s, uint32_t low, uint32_t high) { Removesignedrange(s.values, low, high); };
  const uint32_t smin = bias + static_cast<uint32_t>(INT32_MIN), smax = bias + INT32_MAX;
  switch (jump.condition) {
    case CONDITION_B:
      if (bound != bias) unsignedrange(state, bias, bound - 1);
      unsignedrange(taken, bound, bias - 1);
      break;
    case CONDITION_AE:
      unsignedrange(state, bound, bias - 1);
      if (bound != bias) unsignedrange(taken, bias, bound - 1);
      break;
    case CONDITION_E:
      Removeinterval(state.values, bound, bound);
      Addpair(attempt, jump.destination, bound);
      copy = false;
      break;
    case CONDITION_NE:
      state.position = state.destination = jump.destination;
      state.flags |= STATE_BYJUMP;
      Removeinterval(state.values, bound, bound);
      Addpair(attempt, next, bound);
      copy = false;
      break;
    case CONDITION_BE:
      unsignedrange(state, bias, bound);
      if (bound != bias - 1) unsignedrange(taken, bound + 1, bias - 1);
      break;
    case CONDITION_A:
      if (bound != bias - 1) unsignedrange(state, bound + 1, bias - 1);
      unsignedrange(taken, bias, bound);
      break;
    case CONDITION_L:
      if (bound != smin) signedrange(state, smin, bound - 1);
      signedrange(taken, bound, smax);
      break;
    case CONDITION_GE:
      signedrange(state, bound, smax);
      if (bound != smin) signedrange(taken, smin, bound - 1);
      break;
    case CONDITION_LE:
      signedrange(state, smin, bound);
      if (bound != smax) signedrange(taken, bound + 1, smax);
      break;
    case CONDITION_G:
      if (bound != smax) signedrange(state, bound + 1, smax);
      signedrange(taken, smin, bound);
      break;
    default: copy = false; break;
  }
  if (copy && attempt.states.size() < kMaxstates) attempt.states.push_back(taken);
}

void Tablecases(const Analysisrun& run, Attempt& attempt, const Switchstate& state, const Tablejump& jump) {
  for (int k = 0; k < state.values.count; ++k) {
    for (uint64_t v = state.values.lows[k]; v <= state.values.highs[k]; ++v) {
      const uint32_t index = static_cast<uint32_t>(v) - state.adjustment;
      uint32_t entry = 0;
      if (jump.indextable != 0) {
        const uint32_t at = jump.indextable + index;
        if (!run.insideaddress(at) || run.type(at - run.codebase) != ANA_INDEXBYTE) continue;
        entry = jump.table + kTableentry * run.copy[at - run.codebase];
      } else {
        entry = jump.table + index * kTableentry;
      }
      if (!run.insideaddress(entry)) continue;
      const uint32_t offset = entry - run.codebase;
      if (uint64_t{offset} + kTableentry > run.codesize || run.type(offset) != ANA_DWORD) continue;
      const uint32_t destination = run.dword(offset);
      if (!run.insideaddress(destination) || !Pairroom(attempt)) continue;
      Addpair(attempt, destination - run.codebase, static_cast<uint32_t>(v));
    }
  }
}

bool Compared(const Switchstate& state) { return (state.flags & STATE_COMPARED) != 0; }

// A compare or a change of the selector by a constant: the selector's register and the bound that the next
// conditional jump tests against.
bool Takecompare(Analysisrun& run, Attempt& attempt, Switchstate& state, const Compare& compare) {
  if (Compared(state)) return false;
  if (state.reg != compare.reg) state.known[Fullregister(compare.reg)] = false;
  state.reg = compare.reg;
  Mark(run, attempt, state.position);
  state.position += compare.length;
  state.bias = state.adjustment;
  state.bound = state.adjustment + compare.subtracted;
  if (compare.outcome == Compareoutcome::Compared) {
    state.flags = STATE_COMPARED;
  } else {
    state.flags = compare.outcome == Compareoutcome::Changednocarry ? uint32_t{STATE_NOFLAGS} : 0u;
    state.adjustment = state.bound;
    attempt.realswitch = true;
  }
  return true;
}

// LEA of the selector plus a constant into a register, which becomes the selector.
bool Takelea(Analysisrun& run, Attempt& attempt, Switchstate& state, const Lea& lea) {
  if (Compared(state)) return false;
  Mark(run, attempt, state.position);
  state.position += lea.length;
  state.bias = state.adjustment = state.bound = state.adjustment + lea.subtracted;
  state.reg = lea.reg;
  state.known[lea.reg] = false;
  state.flags = STATE_NOFLAGS;
  attempt.realswitch = true;
  return true;
}

// A register other than the selector takes a known value, for a later compare with it.
bool Takeconstantload(Switchstate& state, const Constantload& load) {
  if (load.reg == state.reg || (state.reg >= kByteregister && load.reg == Fullregister(state.reg))) return false;
  state.known[load.reg] = true;
  state.knownvalues[load.reg] = load.value;
  state.flags &= ~STATE_BYJUMP;
  if (load.setsflags) {
    if (Compared(state)) return false;
    state.flags |= STATE_NOFLAGS;
  }
  state.position += load.length;
  return true;
}

// An unconditional jump moves the path; a conditional one after a compare splits it.
bool Takejump(Analysisrun& run, Attempt& attempt, Switchstate& state, const Jump& jump) {
  if (!run.inside(jump.destination)) return false;
  const uint32_t at = state.position;
  if (jump.condition == kUnconditional) {
    if (Compared(state)) return false;
    Mark(run, attempt, at);
    state.destination = state.position = jump.destination;
    state.flags |= STATE_BYJUMP;
    return true;
  }
  if (state.flags & STATE_NOFLAGS) return false;
  Mark(run, attempt, at);
  state.flags &= ~(STATE_COMPARED | STATE_BYJUMP);
  Splitatjump(attempt, state, jump, at + jump.length);
  return true;
}

// A jump through a table decides every value still on the path: the path ends with its cases.
bool Taketablejump(Analysisrun& run, Attempt& attempt, Switchstate& state, const Tablejump& jump) {
  const int64_t count = Countintervalvalues(state.values);
  if (!Compared(state) && count >= 1 && count <= kMaxtablevalues) {
    Mark(run, attempt, state.position);
    attempt.realswitch = true;
    Tablecases(run, attempt, state, jump);
    state.destination = kNodestination;  // the table decided every value
  }
  return false;
}

// A copy of the selector into another register; the copy is tracked when the next command compares it.
bool Takeregistercopy(const Analysisrun& run, Switchstate& state, const Registercopy& copy) {
  state.known[copy.reg] = false;
  state.flags &= ~STATE_BYJUMP;
  Switchstate moved = state;
  moved.reg = copy.reg;
  if (Matchcompare(run, moved, state.position + copy.length).length) state.reg = copy.reg;
  state.position += copy.length;
  return true;
}

// A command of no interest to the switch is stepped over when it leaves the selector and the flags alone.
bool Takeneutral(const Analysisrun& run, Switchstate& state) {
  const uint8_t kind = run.kind(state.position);
  if (kind != KIND_OTHER && kind != KIND_PUSH && kind != KIND_PUSHREGISTER && kind != KIND_POP) return false;
  const uint32_t length = Matchneutral(run, state, state.position);
  if (length == 0) return false;
  state.flags &= ~STATE_BYJUMP;
  state.position += length;
  return true;
}

// One step of a path; false when the path ends.
bool Step(Analysisrun& run, Attempt& attempt, Switchstate& state) {
  const uint32_t at = state.position;
  if (const Compare compare = Matchcompare(run, state, at); compare.length)
    return Takecompare(run, attempt, state, compare);
  if (const Lea lea = Matchlea(run, at, state.reg); lea.length) return Takelea(run, attempt, state, lea);
  if (const Constantload load = Matchconstantload(run, at); load.length) return Takeconstantload(state, load);
  // An attempt starts with one of those three.
  if (at == attempt.start) return false;
  if (const Jump jump = Matchjump(run, at); jump.length) return Takejump(run, attempt, state, jump);
  if (const Tablejump jump = Matchtablejump(run, state, at); jump.length)
    return Taketablejump(run, attempt, state, jump);
  if (const Registercopy copy = Matchregistercopy(run, at, state.reg); copy.length)
    return Takeregistercopy(run, state, copy);
  return Takeneutral(run, state);
}

// Follows one path until it ends; a path that runs into bytes that are no command abandons the whole attempt.
void Tracepath(Analysisrun& run, Attempt& attempt, Switchstate state) {
  while (true) {
    const uint32_t at = state.position;
    if (!run.inside(at) || run.codesize - at < kMinroom) return;
    const uint8_t type = run.type(at);
    if (type != ANA_COMMAND && type != ANA_JUMPDEST) {
      attempt.abandoned = true;
      return;
    }
    if (at != attempt.start) {
      if (run.marks[at] & kSwitchmark) return Endpath(attempt, state);
      if (type == ANA_JUMPDEST) {
        const uint32_t before = Previousitem(run, at);
        const bool fallsin =
            Iscommandstart(run.map[before]) && run.kind(before) != KIND_JUMP && run.kind(before) != KIND_END;
        if (!(state.flags & STATE_BYJUMP) || Referencesto(run, at) != 1 || fallsin) return Endpath(attempt, state);
      }
    }
    if (!Step(run, attempt, state)) return Endpath(attempt, state);
    if (attempt.states.size() >= kStatelimit) return Endpath(attempt, state);
  }
}

std::string Formatvalue(uint32_t value, bool negative) {
  char text[32];
  if (negative)
    std::snprintf(text, sizeof text, "-%X", 0u - value);
  else
    std::snprintf(text, sizeof text, "%X", value);
  return text;
}

// Window messages: the system's up to WM_USER, then WM_USER+n up to the last that the comments show so.
constexpr uint32_t kWmuser = 0x400;
constexpr uint32_t kLastusermessage = 0x500;
constexpr uint32_t kNamedmessages = 1024;       // the values that a switch on messages looks up by name
constexpr uint32_t kLowestmessageswitch = 128;  // the highest case of a switch on messages is at least this
constexpr int kMessagenamesneeded = 3;
constexpr int kPastusermessagesallowed = 1;
// Exception codes: those of errors have the top bit set, and those that the system names lie below this.
constexpr uint32_t kErrorbit = 0x80000000u;
constexpr uint32_t kExceptioncodesend = 0xC0010000u;
constexpr uint32_t kLargestword = 0xFFFF;
constexpr int32_t kFirstdecimal = 10;  // below it a value reads alike in hexadecimal and decimal

// The decoration of a value by the switch's kind; `decimal` adds the decimal form of a plain switch.
std::string Decoration(uint32_t kind, uint32_t value, bool issigned, bool decimal) {
  char text[TEXTLEN] = "";
  switch (kind) {
    case SWITCH_MESSAGES:
      if (value > kWmuser && value <= kLastusermessage)
        std::snprintf(text, sizeof text, " (WM_USER+%X)", value - kWmuser);
      else if (value <= kWmuser)
        if (const char* name = Findcodename(CODESLOT_MESSAGES, value)) std::snprintf(text, sizeof text, " (%s)", name);
      break;
    case SWITCH_CHARS: Decodecharacter(text, value & kLowbyte); break;
    case SWITCH_EXCEPTIONS:
      if (const char* name = Findcodename(CODESLOT_EXCEPTIONS, value)) std::snprintf(text, sizeof text, " (%s)", name);
      break;
    default: {
      if (!decimal) break;
      const int32_t signedvalue = static_cast<int32_t>(value);
      // A signed switch shows -1 .. -9 as they are.
      const int32_t threshold = issigned ? -(kFirstdecimal - 1) : 0;
      const bool smallnegative = signedvalue >= -kLowestsignedcase && signedvalue < threshold;
      if (smallnegative || (signedvalue >= kFirstdecimal && value <= kLargestword))
        std::snprintf(text, sizeof text, " (%i.)", signedvalue);
      break;
    }
  }
  return text;
}

// Cases that are window messages: the values below the limit are all named, enough of them, and at most one lies
// past the user messages.
bool Aremessages(const std::vector<Casepair>& cases) {
  int named = 0, pastuser = 0;
  for (const Casepair& pair : cases) {
    if (pair.value > kLastusermessage) ++pastuser;
    if (pair.value >= kNamedmessages) continue;
    if (!Findcodename(CODESLOT_MESSAGES, pair.value)) return false;
    ++named;
  }
  return named >= kMessagenamesneeded && pastuser <= kPastusermessagesallowed;
}

// Cases that are all exception codes that the system names.
bool Areexceptions(const std::vector<Casepair>& cases, uint32_t lowest, uint32_t highest) {
  if (!(lowest & kErrorbit) || highest >= kExceptioncodesend) return false;
  for (const Casepair& pair : cases)
    if (!Findcodename(CODESLOT_EXCEPTIONS, pair.value)) return false;
  return true;
}

// The kind of a switch by its values: messages, exceptions, characters or plain numbers.
uint32_t Kindofvalues(const std::vector<Casepair>& cases) {
  uint32_t highest = 0, lowest = kMinusone;
  for (const Casepair& pair : cases) {
    highest = std::max(highest, pair.value);
    lowest = std::min(lowest, pair.value);
  }
  if (highest >= kLowestmessageswitch && highest <= kLargestword)
    return Aremessages(cases) ? SWITCH_MESSAGES : SWITCH_PLAIN;
  if (highest > kLargestword) return Areexceptions(cases, lowest, highest) ? SWITCH_EXCEPTIONS : SWITCH_PLAIN;
  for (const Casepair& pair : cases)
    if (pair.value != 0 && !(IstextA(pair.value & kLowbyte) & CHARCLASS_TEXT)) return SWITCH_PLAIN;
  return SWITCH_CHARS;
}

struct Switchcounters {
  uint32_t nextcase = 0;
};

bool Hasonedefault(const Attempt& attempt) { return attempt.defaultstate == Defaultstate::One; }
bool Goestodefault(const Attempt& attempt, const Casepair& pair) {
  return Hasonedefault(attempt) && pair.destination == attempt.defaultcase;
}

// How many destinations the pairs lead to, the one default counted however many values reach it.
int Countdestinations(const Attempt& attempt) {
  std::vector<Casepair> bydestination = attempt.pairs;
  std::sort(bydestination.begin(), bydestination.end(), [](const Casepair& a, const Casepair& b) {
    return a.destination != b.destination ? a.destination < b.destination : a.value < b.value;
  });
  int destinations = Hasonedefault(attempt) ? 1 : 0;
  // The first pair is no change of destination: otherwise every DEC ECX; JNZ would make a switch.
  for (size_t k = 1; k < bydestination.size(); ++k) {
    const bool change = bydestination[k].destination != bydestination[k - 1].destination;
    if (change && !Goestodefault(attempt, bydestination[k])) ++destinations;
  }
  return destinations;
}

// The cases proper, in value order: what goes to the one default is left out, and a value counts once. None when a
// value leads to two destinations other than the default.
std::vector<Casepair> Casesbyvalue(const Attempt& attempt) {
  std::vector<Casepair> byvalue = attempt.pairs;
  std::sort(byvalue.begin(), byvalue.end(), [](const Casepair& a, const Casepair& b) {
    return a.value != b.value ? a.value < b.value : a.destination < b.destination;
  });
  for (size_t k = 1; k < byvalue.size(); ++k)
    if (byvalue[k].value == byvalue[k - 1].value && !Goestodefault(attempt, byvalue[k - 1])) return {};
  std::vector<Casepair> cases;
  for (const Casepair& pair : byvalue) {
    if (Goestodefault(attempt, pair)) continue;
    if (!cases.empty() && cases.back().value == pair.value) continue;
    cases.push_back(pair);
  }
  return cases;
}

// A switch whose values go from a small negative one to a positive one shows them signed.
bool Showssigned(const std::vector<Casepair>& cases) {
  int32_t low = INT32_MAX, high = INT32_MIN;
  for (const Casepair& pair : cases) {
    low = std::min(low, static_cast<int32_t>(pair.value));
    high = std::max(high, static_cast<int32_t>(pair.value));
  }
  return low < 0 && low >= -kLowestsignedcase && high >= 1;
}

// What the comments and the record of an accepted switch share.
struct Acceptedswitch {
  std::vector<Casepair> cases;  // in the order shown: by value, by signed value in a signed switch
  uint32_t kind = SWITCH_PLAIN;
  bool issigned = false;
  bool onedefault = false;
  uint32_t defaultcase = 0;  // code offset of the one default
  uint32_t start = 0;        // address of the switch's first command
  uint32_t offset = 0;       // of that command from the module base, as "<+hex>" names it
};

// A case value as the comments show it: negative in a signed switch when it is below zero.
std::string Shownvalue(const Acceptedswitch& accepted, uint32_t value) {
  return Formatvalue(value, accepted.issigned && static_cast<int32_t>(value) < 0);
}
// The value with its decoration by the kind; `decimal` adds the decimal form of a plain switch's value.
std::string Casetext(const Acceptedswitch& accepted, uint32_t value, bool decimal) {
  return Shownvalue(accepted, value) + Decoration(accepted.kind, value, accepted.issigned, decimal);
}

// One text for each case value, at the module base plus its running number: the destination's offset, the value.
void Namecasevalues(const Analysisrun& run, const Acceptedswitch& accepted, uint32_t firstcase) {
  const uint32_t modulebase = run.module->base;
  for (size_t k = 0; k < accepted.cases.size(); ++k) {
    const Casepair& pair = accepted.cases[k];
    char head[16];
    std::snprintf(head, sizeof head, "%08X ", run.codebase + pair.destination - modulebase);
    const std::string text = head + Casetext(accepted, pair.value, true);
    Quickinsertname(modulebase + firstcase + static_cast<uint32_t>(k), NAMETYPE_CASEVALUE, text.c_str());
  }
}

// "Cases 1,2 of switch <+offset>" at each destination, the values cut short with "..." when they grow long.
void Commentdestinations(const Analysisrun& run, const Acceptedswitch& accepted) {
  std::vector<Casepair> perdestination = accepted.cases;
  std::stable_sort(perdestination.begin(), perdestination.end(),
                   [](const Casepair& a, const Casepair& b) { return a.destination < b.destination; });
  char tail[48];
  std::snprintf(tail, sizeof tail, " of switch <+%08X>", accepted.offset);
  for (size_t k = 0; k < perdestination.size();) {
    size_t end = k;
    while (end < perdestination.size() && perdestination[end].destination == perdestination[k].destination) ++end;
    std::string text = end - k > 1 ? "Cases " : "Case ";
    for (size_t v = k; v < end; ++v) {
      if (text.size() >= kCasecommentcut) {
        text += "...";
        break;
      }
      if (v != k) text += ",";
      text += Casetext(accepted, perdestination[v].value, false);
    }
    text += tail;
    Quickinsertname(run.codebase + perdestination[k].destination, NAMETYPE_ANALYSERCOMMENT, text.c_str());
    k = end;
  }
}

// The comments of the default case and of the switch's first command.
void Commentswitch(const Analysisrun& run, const Acceptedswitch& accepted) {
  if (accepted.onedefault) {
    char text[TEXTLEN];
    std::snprintf(text, sizeof text, "Default case of switch <+%08X>", accepted.offset);
    Quickinsertname(run.codebase + accepted.defaultcase, NAMETYPE_ANALYSERCOMMENT, text);
  }
  // The cases are in the order shown, so the first and the last are the lowest and the highest.
  const std::string text = "Switch (cases " + Shownvalue(accepted, accepted.cases.front().value) + ".." +
                           Shownvalue(accepted, accepted.cases.back().value) + ")";
  Quickinsertname(accepted.start, NAMETYPE_ANALYSERCOMMENT, text.c_str());
}

void Recordswitch(const Analysisrun& run, const Acceptedswitch& accepted, Switchcounters& counters,
                  Analysisresults& results) {
  uint32_t lowest = kNodestination, highest = 0;
  if (accepted.onedefault) lowest = highest = accepted.defaultcase;
  for (const Casepair& pair : accepted.cases) {
    lowest = std::min(lowest, pair.destination);
    highest = std::max(highest, pair.destination);
  }
  Switchdata item{};
  item.address = accepted.start;
  item.size = 1;
  item.kind = accepted.kind;
  item.lowest = run.codebase + lowest;
  item.highest = run.codebase + highest;
  item.defaultcase = accepted.onedefault ? run.codebase + accepted.defaultcase : 0;
  item.casecount = static_cast<uint32_t>(accepted.cases.size());
  item.firstcase = counters.nextcase;
  Addsorteddata(&gSwitches, &item);
  counters.nextcase += item.casecount;
  ++results.switches;
}

// Makes a switch of what the attempt found, when its values lead to enough destinations without contradiction.
bool Acceptswitch(Analysisrun& run, Attempt& attempt, Switchcounters& counters, Analysisresults& results) {
  if (attempt.pairs.empty()) return false;
  const int destinations = Countdestinations(attempt);
  if (destinations < 2) return false;
  if (!attempt.realswitch && !(destinations >= 3 && gIfsasswitches)) return false;
  Acceptedswitch accepted;
  accepted.cases = Casesbyvalue(attempt);
  if (accepted.cases.empty()) return false;
  accepted.kind = Kindofvalues(accepted.cases);
  accepted.issigned = Showssigned(accepted.cases);
  if (accepted.issigned)
    std::stable_sort(accepted.cases.begin(), accepted.cases.end(), [](const Casepair& a, const Casepair& b) {
      return static_cast<int32_t>(a.value) < static_cast<int32_t>(b.value);
    });
  accepted.onedefault = Hasonedefault(attempt);
  accepted.defaultcase = attempt.defaultcase;
  accepted.start = run.codebase + attempt.start;
  accepted.offset = accepted.start - run.module->base;
  Namecasevalues(run, accepted, counters.nextcase);
  Commentdestinations(run, accepted);
  Commentswitch(run, accepted);
  Recordswitch(run, accepted, counters, results);
  return true;
}

}  // namespace

void Recogniseswitches(Analysisrun& run, Analysisresults& results) {
  Switchcounters counters;
  std::vector<uint32_t> unsuccessful;
  for (uint32_t i = 0; i + kStartroom <= run.codesize; ++i) {
    if (!Iscommandstart(run.map[i]) || run.kind(i) != KIND_OTHER) continue;
    for (const uint32_t at : unsuccessful) run.marks[at] &= ~kSwitchmark;
    unsuccessful.clear();
    Attempt attempt;
    attempt.start = i;
    Switchstate first;
    first.position = i;
    attempt.states.push_back(first);
    while (!attempt.states.empty() && !attempt.abandoned && Pairroom(attempt) && attempt.states.size() < kStatelimit) {
      Switchstate state = attempt.states.back();
      attempt.states.pop_back();
      Tracepath(run, attempt, state);
    }
    if (attempt.abandoned) attempt.pairs.clear();
    if (!Acceptswitch(run, attempt, counters, results)) unsuccessful = std::move(attempt.marked);
  }
  for (uint32_t at = 0; at < run.codesize; ++at) run.marks[at] &= ~kSwitchmark;
}
