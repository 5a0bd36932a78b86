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
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "karveth/disasm.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"
#include "karveth/texthelpers.h"

namespace {

constexpr uint8_t kSwitchmark = 0x80;  // mark bit: the command belongs to the switch attempt
constexpr uint32_t kNodestination = 0xFFFFFFFFu;
constexpr int kNoregister = -1;
constexpr int kByteregister = 0x80;  // AL..BL are 0x80..0x83
constexpr int kRegisterESP = 4;
constexpr size_t kMaxstates = 1024;
constexpr size_t kStatelimit = 1022;
constexpr uint32_t kMinroom = 32;
constexpr uint32_t kStartroom = 7;
constexpr int64_t kMaxtablevalues = 16384;
constexpr int64_t kMaxpathvalues = 63;
constexpr size_t kCasecommentcut = 177;
constexpr int32_t kLowestsignedcase = 0x3FFF;  // a signed switch shows values down to minus this

enum Stateflags : uint32_t {
  STATE_NOFLAGS = 0x1,    // no usable comparison flags: a conditional jump is not split
  STATE_COMPARED = 0x2,   // a comparison has just been made
  STATE_BYJUMP = 0x4,     // the path arrived by a jump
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
  bool known[8] = {};
  uint32_t knownvalues[8] = {};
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

struct Compare {
  uint32_t length = 0;
  uint32_t q = 0;
  int reg = kNoregister;
  int outcome = 0;  // 0 changed, 1 compared only, -1 changed and the carry is unusable
};

bool Tracks(const Switchstate& state, int reg) { return state.reg == kNoregister || state.reg == reg; }

Compare Matchcompare(const Analysisrun& run, const Switchstate& state, uint32_t at) {
  const uint8_t* c = &run.copy[at];
  const uint32_t room = run.codesize - at;
  Compare match;
  auto set = [&](uint32_t length, uint32_t q, int reg, int outcome) {
    match = {length, q, reg, outcome};
  };
  const uint8_t op = c[0];
  const uint8_t modrm = room > 1 ? c[1] : 0;
  const bool registerform = (modrm & 0xC0) == 0xC0;
  const int rm = modrm & 7, regfield = (modrm >> 3) & 7;
  const int sub = regfield;
  switch (op) {
    case 0x01: case 0x29: case 0x39:
      if (room >= 2 && registerform && Tracks(state, rm) && state.known[regfield]) {
        const uint32_t value = state.knownvalues[regfield];
        set(2, op == 0x01 ? 0u - value : value, rm, op == 0x39 ? 1 : 0);
      }
      break;
    case 0x03: case 0x2B: case 0x3B:
      if (room >= 2 && registerform && Tracks(state, regfield) && state.known[rm]) {
        const uint32_t value = state.knownvalues[rm];
        set(2, op == 0x03 ? 0u - value : value, regfield, op == 0x3B ? 1 : 0);
      }
      break;
    case 0x04: case 0x2C: case 0x3C:
      if (room >= 2) set(2, op == 0x04 ? 0u - c[1] : c[1], kByteregister, op == 0x3C ? 1 : 0);
      break;
    case 0x05: case 0x2D: case 0x3D:
      if (room >= 5) {
        const uint32_t value = Load<uint32_t>(c + 1);
        set(5, op == 0x05 ? 0u - value : value, 0, op == 0x3D ? 1 : 0);
      }
      break;
    case 0x08: case 0x0A: case 0x20: case 0x22: case 0x84:
      if (room >= 2 && registerform && rm == regfield && rm < 4) set(2, 0, kByteregister | rm, 1);
      break;
    case 0x09: case 0x0B: case 0x21: case 0x23: case 0x85:
      if (room >= 2 && registerform && rm == regfield) set(2, 0, rm, 1);
      break;
    case 0x80:
      if (room >= 3 && registerform && rm < 4 && (sub == 0 || sub == 5 || sub == 7))
        set(3, sub == 0 ? 0u - c[2] : c[2], kByteregister | rm, sub == 7 ? 1 : 0);
      break;
    case 0x81: case 0x83:
      if (registerform && (sub == 0 || sub == 5 || sub == 7)) {
        const uint32_t length = op == 0x81 ? 6 : 3;
        if (room < length) break;
        const uint32_t value = op == 0x81 ? Load<uint32_t>(c + 2) : static_cast<uint32_t>(static_cast<int8_t>(c[2]));
        set(length, sub == 0 ? 0u - value : value, rm, sub == 7 ? 1 : 0);
      }
      break;
    case 0xA8:
      if (room >= 2 && c[1] == 0xFF) set(2, 0, kByteregister, 1);
      break;
    case 0xA9:
      if (room >= 5 && Load<uint32_t>(c + 1) == 0xFFFFFFFFu) set(5, 0, 0, 1);
      break;
    case 0xF6:
      if (room >= 3 && registerform && sub == 0 && rm < 4 && c[2] == 0xFF) set(3, 0, kByteregister | rm, 1);
      break;
    case 0xF7:
      if (room >= 6 && registerform && sub == 0 && Load<uint32_t>(c + 2) == 0xFFFFFFFFu) set(6, 0, rm, 1);
      break;
    case 0xFE:
      if (room >= 2 && registerform && rm < 4 && sub <= 1) set(2, sub == 0 ? 0xFFFFFFFFu : 1u, kByteregister | rm, 0);
      break;
    case 0xFF:
      if (room >= 2 && registerform && sub <= 1) set(2, sub == 0 ? 0xFFFFFFFFu : 1u, rm, 0);
      break;
    default:
      if ((op & 0xF0) == 0x40 && (op & 7) != kRegisterESP) {
        const int reg = op & 7;
        const uint32_t q = op < 0x48 ? 0xFFFFFFFFu : 1u;
        if (state.reg >= kByteregister && Fullregister(state.reg) == reg)
          set(1, q, state.reg, -1);
        else
          set(1, q, reg, 0);
      }
      break;
  }
  if (match.length == 0 || match.reg == kRegisterESP || Relocatedafterfirst(run, at, match.length)) return {};
  if (!Tracks(state, match.reg)) return {};
  return match;
}

struct Lea {
  uint32_t length = 0;
  int reg = kNoregister;
  uint32_t q = 0;
};

Lea Matchlea(const Analysisrun& run, uint32_t at, int tracked) {
  if (run.copy[at] != 0x8D || tracked >= kByteregister) return {};
  Disasmresult result;
  const uint32_t length = Decodeat(run, at, result, DISASMMODE_TYPES);
  if (length == 0 || result.error) return {};
  const Operandrecord& address = result.operands[1];
  int used = kNoregister, registers = 0;
  for (int r = 0; r < 8; ++r) {
    if (address.scale[r] == 0) continue;
    ++registers;
    used = address.scale[r] == 1 ? r : kNoregister - 1;
  }
  if (registers != 1 || used < 0 || (tracked != kNoregister && used != tracked)) return {};
  const int destination = (run.copy[at + 1] >> 3) & 7;
  return {length, destination, 0u - address.constant};
}

struct Constantload {
  uint32_t length = 0;
  uint32_t value = 0;
  int reg = kNoregister;
  bool setsflags = false;
};

Constantload Matchconstantload(const Analysisrun& run, uint32_t at) {
  const uint8_t* c = &run.copy[at];
  const uint32_t room = run.codesize - at;
  Constantload match;
  auto set = [&](uint32_t length, uint32_t value, int reg, bool flags) {
    if (room >= length) match = {length, value, reg, flags};
  };
  const uint8_t op = c[0];
  const uint8_t modrm = room > 1 ? c[1] : 0;
  const bool registerform = (modrm & 0xC0) == 0xC0;
  auto poppedat = [&](uint32_t offset, int& reg) -> uint32_t {
    if (room > offset && (c[offset] & 0xF8) == 0x58) {
      reg = c[offset] & 7;
      return 1;
    }
    if (room > offset + 1 && c[offset] == 0x8F && (c[offset + 1] & 0xF8) == 0xC0) {
      reg = c[offset + 1] & 7;
      return 2;
    }
    return 0;
  };
  if (op == 0x25 && room >= 5 && Load<uint32_t>(c + 1) == 0) {
    set(5, 0, 0, true);
  } else if ((op == 0x29 || op == 0x2B || op == 0x31 || op == 0x33) && registerform &&
             (modrm & 7) == ((modrm >> 3) & 7)) {
    set(2, 0, modrm & 7, true);
  } else if (op == 0x6A && room >= 2) {
    int reg = kNoregister;
    if (const uint32_t pop = poppedat(2, reg)) set(2 + pop, static_cast<uint32_t>(static_cast<int8_t>(c[1])), reg, false);
  } else if (op == 0x68 && room >= 5) {
    int reg = kNoregister;
    if (const uint32_t pop = poppedat(5, reg)) set(5 + pop, Load<uint32_t>(c + 1), reg, false);
  } else if (op == 0x81 && room >= 6 && (modrm & 0xF8) == 0xE0 && Load<uint32_t>(c + 2) == 0) {
    set(6, 0, modrm & 7, true);
  } else if (op == 0x83 && room >= 3 && (modrm & 0xF8) == 0xE0 && c[2] == 0) {
    set(3, 0, modrm & 7, true);
  } else if (op == 0x8D && room >= 6 && (modrm & 0xC7) == 0x05) {
    set(6, Load<uint32_t>(c + 2), (modrm >> 3) & 7, false);
  } else if ((op & 0xF8) == 0xB8 && room >= 7 && (c[6] & 0xC0) == 0xC0) {
    set(5, Load<uint32_t>(c + 1), op & 7, false);
  } else if (op == 0xC7 && room >= 6 && (modrm & 0xF8) == 0xC0) {
    set(6, Load<uint32_t>(c + 2), modrm & 7, false);
  }
  if (match.length == 0 || match.reg == kRegisterESP || Relocatedafterfirst(run, at, match.length)) return {};
  return match;
}

struct Jump {
  uint32_t length = 0;
  uint32_t destination = 0;
  int condition = 0;  // 0x10 unconditional
};
constexpr int kUnconditional = 0x10;

Jump Matchjump(const Analysisrun& run, uint32_t at) {
  const uint8_t* c = &run.copy[at];
  const uint32_t room = run.codesize - at;
  Jump jump;
  if (c[0] == 0xE9 && room >= 5) jump = {5, at + 5 + Load<uint32_t>(c + 1), kUnconditional};
  else if (c[0] == 0xEB && room >= 2) jump = {2, at + 2 + static_cast<uint32_t>(static_cast<int8_t>(c[1])), kUnconditional};
  else if (c[0] == 0x0F && room >= 6 && (c[1] & 0xF0) == 0x80) jump = {6, at + 6 + Load<uint32_t>(c + 2), c[1] & 0x0F};
  else if ((c[0] & 0xF0) == 0x70 && room >= 2)
    jump = {2, at + 2 + static_cast<uint32_t>(static_cast<int8_t>(c[1])), c[0] & 0x0F};
  else return {};
  static constexpr int kRefused[] = {0, 1, 8, 9, 10, 11};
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
  uint32_t prefix = 0;
  if (at < run.codesize && (run.copy[at] == 0x2E || run.copy[at] == 0x3E)) prefix = 1;
  at += prefix;
  if (uint64_t{at} + 7 > run.codesize) return 0;
  const uint8_t* c = &run.copy[at];
  if (c[0] != 0xFF || c[1] != 0x24 || c[2] != (0x85 | (reg << 3))) return 0;
  table = Load<uint32_t>(c + 3);
  return prefix + 7;
}

// A byte load whose address is [tracked + displacement] only; the destination's register number.
bool Byteload(const Analysisrun& run, uint32_t at, int addressregister, uint32_t& length, uint32_t& displacement) {
  Disasmresult result;
  length = Decodeat(run, at, result, DISASMMODE_TYPES);
  if (length == 0 || result.error || Relevantwarnings(result.warnings)) return false;
  if (result.memorytype != OPTYPE_BYTE && result.memorytype != 0x11) return false;
  const Operandrecord& address = result.operands[1];
  for (int r = 0; r < 8; ++r)
    if (address.scale[r] != (r == addressregister ? 1 : 0)) return false;
  displacement = address.constant;
  return displacement != 0;
}

Tablejump Matchtablejump(const Analysisrun& run, const Switchstate& state, uint32_t at) {
  const int tracked = state.reg;
  if (tracked == kNoregister) return {};
  const int full = Fullregister(tracked);
  const uint8_t* c = &run.copy[at];
  const uint32_t room = run.codesize - at;
  Tablejump match;
  uint32_t table = 0;
  if (tracked < kByteregister) {
    if (const uint32_t length = Plaintablejump(run, at, tracked, table)) return {length, table, 0};
  }
  if (room >= 3 && c[0] == 0x8A && (c[1] & 0xC0) != 0xC0) {
    const int destination = (c[1] >> 3) & 7;
    uint32_t length = 0, displacement = 0;
    const bool intotracked = tracked >= kByteregister && destination == full;
    const bool intoknown = destination < 4 && destination != full && state.known[destination] &&
                           state.knownvalues[destination] < 256;
    if ((intotracked || intoknown) && Byteload(run, at, full, length, displacement))
      if (const uint32_t jump = Plaintablejump(run, at + length, destination, table))
        return {length + jump, table, displacement};
  }
  if (room >= 4 && c[0] == 0x0F && c[1] == 0xB6) {
    const int destination = (c[2] >> 3) & 7;
    if ((c[2] & 0xC0) == 0xC0) {
      if (tracked >= kByteregister && (c[2] & 7) == full)
        if (const uint32_t jump = Plaintablejump(run, at + 3, destination, table)) return {3 + jump, table, 0};
    } else {
      uint32_t length = 0, displacement = 0;
      if (Byteload(run, at, full, length, displacement))
        if (const uint32_t jump = Plaintablejump(run, at + length, destination, table))
          return {length + jump, table, displacement};
    }
  }
  if (tracked == kByteregister && room >= 5 && c[0] == 0x25 && Load<uint32_t>(c + 1) == 0xFF)
    if (const uint32_t jump = Plaintablejump(run, at + 5, 0, table)) return {5 + jump, table, 0};
  return match;
}

struct Registercopy {
  uint32_t length = 0;
  int reg = kNoregister;
};

Registercopy Matchregistercopy(const Analysisrun& run, uint32_t at, int tracked) {
  if (tracked == kNoregister || tracked >= kByteregister || uint64_t{at} + 2 > run.codesize) return {};
  const uint8_t op = run.copy[at], modrm = run.copy[at + 1];
  if ((modrm & 0xC0) != 0xC0) return {};
  const int rm = modrm & 7, reg = (modrm >> 3) & 7;
  if (op == 0x89 && reg == tracked) return {2, rm};
  if (op == 0x8B && rm == tracked) return {2, reg};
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
  for (int k = 0; k < 3; ++k) {
    const Operandrecord& operand = result.operands[k];
    if (!result.written[k] || !(operand.type & OPTYPE_REGISTER)) continue;
    for (int r = 0; r < 8; ++r)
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
  for (int k = first; k < run.module->jumpreferencecount && run.module->jumpreferences[k].destination == destination; ++k)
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
      for (uint64_t v = state.values.lows[k]; v <= state.values.highs[k]; ++v) Addpair(attempt, state.destination, static_cast<uint32_t>(v));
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

// Splits a path at a conditional jump: `state` goes on, and a copy takes the jump unless the condition says not.
void Splitatjump(Analysisrun& run, Attempt& attempt, Switchstate& state, const Jump& jump, uint32_t next) {
  const uint32_t b = state.bias, c = state.bound;
  Switchstate taken = state;
  taken.position = taken.destination = jump.destination;
  taken.flags |= STATE_BYJUMP;
  state.position = state.destination = next;
  bool copy = true;
  auto unsignedrange = [](Switchstate& s, uint32_t low, uint32_t high) { Removeunsignedrange(s.values, low, high); };
  auto signedrange = [](Switchstate& s, uint32_t low, uint32_t high) { Removesignedrange(s.values, low, high); };
  const uint32_t smin = b + 0x80000000u, smax = b + 0x7FFFFFFFu;
  switch (jump.condition) {
    case 2:
      if (c != b) unsignedrange(state, b, c - 1);
      unsignedrange(taken, c, b - 1);
      break;
    case 3:
      unsignedrange(state, c, b - 1);
      if (c != b) unsignedrange(taken, b, c - 1);
      break;
    case 4:
      Removeinterval(state.values, c, c);
      Addpair(attempt, jump.destination, c);
      copy = false;
      break;
    case 5:
      state.position = state.destination = jump.destination;
      state.flags |= STATE_BYJUMP;
      Removeinterval(state.values, c, c);
      Addpair(attempt, next, c);
      copy = false;
      break;
    case 6:
      unsignedrange(state, b, c);
      if (c != b - 1) unsignedrange(taken, c + 1, b - 1);
      break;
    case 7:
      if (c != b - 1) unsignedrange(state, c + 1, b - 1);
      unsignedrange(taken, b, c);
      break;
    case 12:
      if (c != smin) signedrange(state, smin, c - 1);
      signedrange(taken, c, smax);
      break;
    case 13:
      signedrange(state, c, smax);
      if (c != smin) signedrange(taken, smin, c - 1);
      break;
    case 14:
      signedrange(state, smin, c);
      if (c != smax) signedrange(taken, c + 1, smax);
      break;
    case 15:
      if (c != smax) signedrange(state, c + 1, smax);
      signedrange(taken, smin, c);
      break;
    default:
      copy = false;
      break;
  }
  (void)run;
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
        entry = jump.table + 4 * run.copy[at - run.codebase];
      } else {
        entry = jump.table + index * 4;
      }
      if (!run.insideaddress(entry)) continue;
      const uint32_t offset = entry - run.codebase;
      if (uint64_t{offset} + 4 >= run.codesize || run.type(offset) != ANA_DWORD) continue;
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
  state.bound = state.adjustment + compare.q;
  if (compare.outcome == 1) {
    state.flags = STATE_COMPARED;
  } else {
    state.flags = compare.outcome == -1 ? uint32_t{STATE_NOFLAGS} : 0u;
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
  state.bias = state.adjustment = state.bound = state.adjustment + lea.q;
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
  Splitatjump(run, attempt, state, jump, at + jump.length);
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
        const bool fallsin = Iscommandstart(run.map[before]) && run.kind(before) != KIND_JUMP && run.kind(before) != KIND_END;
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

// The decoration of a value by the switch's kind; `decimal` adds the decimal form of a plain switch.
std::string Decoration(uint32_t kind, uint32_t value, bool issigned, bool decimal) {
  char text[TEXTLEN] = "";
  switch (kind) {
    case SWITCH_MESSAGES:
      if (value >= 0x401 && value <= 0x500)
        std::snprintf(text, sizeof text, " (WM_USER+%X)", value - 0x400);
      else if (value <= 0x400)
        if (const char* name = Findcodename(CODESLOT_MESSAGES, value)) std::snprintf(text, sizeof text, " (%s)", name);
      break;
    case SWITCH_CHARS:
      Decodecharacter(text, value & 0xFF);
      break;
    case SWITCH_EXCEPTIONS:
      if (const char* name = Findcodename(CODESLOT_EXCEPTIONS, value)) std::snprintf(text, sizeof text, " (%s)", name);
      break;
    default: {
      if (!decimal) break;
      const int32_t signedvalue = static_cast<int32_t>(value);
      const int32_t threshold = issigned ? -9 : 0;
      if ((signedvalue >= -0x3FFF && signedvalue < threshold) || (value >= 10 && value <= 0xFFFF))
        std::snprintf(text, sizeof text, " (%i.)", signedvalue);
      break;
    }
  }
  return text;
}

uint32_t Kindofvalues(const std::vector<Casepair>& cases) {
  uint32_t highest = 0, lowest = 0xFFFFFFFFu;
  for (const Casepair& pair : cases) {
    highest = std::max(highest, pair.value);
    lowest = std::min(lowest, pair.value);
  }
  if (highest >= 128 && highest <= 0xFFFF) {
    int named = 0, high = 0;
    bool allnamed = true;
    for (const Casepair& pair : cases) {
      if (pair.value >= 0x501) ++high;
      if (pair.value < 1024) {
        if (Findcodename(CODESLOT_MESSAGES, pair.value)) ++named; else allnamed = false;
      }
    }
    return allnamed && named >= 3 && high < 2 ? SWITCH_MESSAGES : SWITCH_PLAIN;
  }
  if (highest >= 0x10000) {
    if (!(lowest & 0x80000000u) || highest >= 0xC0010000u) return SWITCH_PLAIN;
    for (const Casepair& pair : cases)
      if (!Findcodename(CODESLOT_EXCEPTIONS, pair.value)) return SWITCH_PLAIN;
    return SWITCH_EXCEPTIONS;
  }
  for (const Casepair& pair : cases)
    if (pair.value != 0 && !(IstextA(pair.value & 0xFF) & CHARCLASS_TEXT)) return SWITCH_PLAIN;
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
