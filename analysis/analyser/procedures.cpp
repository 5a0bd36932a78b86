#include "analysis/analyser/procedures.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "analysis/analyser/following.h"
#include "base/bytes.h"
#include "base/text.h"
#include "codec/commands/names.h"
#include "codec/walk/codebytes.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "karveth/disasm.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"

namespace {

constexpr uint8_t kVisited = 0x40;        // mark bit: visited by the running trace
constexpr uint8_t kVisitedpushed = 0x80;  // mark bit: visited while a pushed code address was pending
// Filling before a procedure pads to this in the strict analysis, and to the other in the looser ones.
constexpr uint32_t kStrictalignment = 4;
constexpr uint32_t kLoosealignment = 16;

// The commands of a stack frame: PUSH EBP; MOV EBP,ESP (in either encoding) or ENTER; ADD or SUB ESP for the locals;
// POP EBP (in either encoding) or LEAVE.
constexpr uint8_t kPopebp = kPopregister | REG_EBP;
constexpr uint8_t kPopintoebp = Modrmbyte(MOD_REGISTER, 0, REG_EBP);            // after POP r/m32
constexpr uint8_t kAddesp = Modrmbyte(MOD_REGISTER, ARITH_ADD, REG_ESP);        // after an immediate group byte
constexpr uint8_t kSubesp = Modrmbyte(MOD_REGISTER, ARITH_SUB, REG_ESP);

int Looseness() { return std::clamp<int>(gAnalysislooseness, LOOSE_STRICT, LOOSE_FUZZY); }

bool Ismovebpespat(const Analysisrun& run, uint32_t offset, bool bothforms) {
  return uint64_t{offset} + 2 <= run.codesize && Ismovebpesp(&run.copy[offset], bothforms);
}

uint32_t Nextcommand(const Analysisrun& run, uint32_t offset) {
  uint32_t next = offset + 1;
  while (next < run.codesize && (run.map[next] & ANA_TYPEMASK) == ANA_CODECONT) ++next;
  return next;
}

bool Isheuristicalstart(const Analysisrun& run, uint32_t offset) {
  if (Hasprologue(run, offset)) return true;
  if (run.copy[offset] != kPushebp) return false;
  const uint32_t second = Nextcommand(run, offset);
  if (second >= run.codesize || !Iscommandstart(run.map[second])) return false;
  const uint32_t third = Nextcommand(run, second);
  if (third < run.codesize && Ismovebpespat(run, third, true)) return true;
  const uint32_t fourth = third < run.codesize ? Nextcommand(run, third) : run.codesize;
  return fourth < run.codesize && Ismovebpespat(run, fourth, false);
}

bool Iscandidate(const Analysisrun& run, uint32_t offset) {
  const uint8_t mapbyte = run.map[offset];
  if (!(mapbyte & ANA_CONFIRMED) || (mapbyte & ANA_PROCMASK) || !Iscommandstart(mapbyte)) return false;
  if ((mapbyte & ANA_TYPEMASK) == ANA_CALLDEST) return true;
  switch (Looseness()) {
    case LOOSE_STRICT: return false;
    case LOOSE_HEURISTICAL: return Isheuristicalstart(run, offset);
    default: return true;
  }
}

bool Warningsallowed(uint32_t warnings) {
  struct Accepted {
    uint32_t warning;
    const int* option;
  };
  static const Accepted kAccepted[] = {
      {DISASMWARNING_FAR, &gAcceptfarcalls},          {DISASMWARNING_SEGMENTMODIFIED, &gAcceptsegmentchanges},
      {DISASMWARNING_PRIVILEGED, &gAcceptprivileged}, {DISASMWARNING_IO, &gAcceptio},
      {DISASMWARNING_SHIFTRANGE, &gAcceptlargeshifts}, {DISASMWARNING_SUPERFLUOUSPREFIX, &gAcceptsuperfluousprefixes},
      {DISASMWARNING_LOCKPREFIX, &gAcceptlockprefixes}, {DISASMWARNING_UNALIGNEDSTACK, &gAcceptunalignedstack},
      {DISASMWARNING_NONSTANDARD, &gAcceptnonstandard},
  };
  for (const Accepted& accepted : kAccepted)
    if ((warnings & accepted.warning) && !*accepted.option) return false;
  return true;
}

// Whether every operand the command writes is a register or a stack slot addressed through ESP or EBP alone.
bool Writesonlystack(const Disasmresult& result) {
  for (int k = 0; k < 3; ++k) {
    if (!result.written[k]) continue;
    const Operandrecord& operand = result.operands[k];
    if (operand.type & OPTYPE_REGISTER) continue;
    if (operand.type == OPTYPE_NONE || operand.type == OPTYPE_IMMEDIATE) continue;
    int registers = 0;
    bool stackbase = false;
    for (int r = 0; r < 8; ++r) {
      if (operand.scale[r] == 0) continue;
      ++registers;
      stackbase = (r == REG_ESP || r == REG_EBP) && operand.scale[r] == 1;
    }
    if (registers != 1 || !stackbase) return false;
  }
  return true;
}

struct Trace {
  uint32_t candidate = 0;
  bool failed = false;
  bool returned = false;
  bool unknownjump = false;
  uint32_t lowest = 0;
  uint32_t highest = 0;
  std::vector<std::pair<uint32_t, uint32_t>> stack;  // (offset, pushed code address or 0)
  std::vector<uint32_t> visited;
};

void Pushpath(Trace& trace, uint32_t offset, uint32_t pushed) {
  if (trace.stack.size() < ANALYSIS_WORKLIST) trace.stack.emplace_back(offset, pushed);
}

void Pushtableentries(const Analysisrun& run, Trace& trace, uint32_t table, uint32_t pushed) {
  bool first = true;
  for (uint32_t entry = table; uint64_t{entry} + 4 <= run.codesize; entry += 4, first = false) {
    const bool qualifies = run.type(entry) == ANA_DWORD && run.insideaddress(run.dword(entry));
    if (!qualifies) {
      if (first) continue;
      break;
    }
    Pushpath(trace, run.dword(entry) - run.codebase, pushed);
  }
}

bool Failtrace(Trace& trace) {
  trace.failed = true;
  return false;
}

// Marks the command at `offset` as visited by the trace. False when the path ends there, with the trace failed when
// the path may not reach it: outside the code, inside a command or data, or at another procedure's start.
bool Enterpath(Analysisrun& run, Trace& trace, uint32_t offset, uint32_t pushed) {
  if (!run.inside(offset) || run.map[offset] == 0) return Failtrace(trace);
  if ((run.marks[offset] & kVisitedpushed) || ((run.marks[offset] & kVisited) && pushed == 0)) return false;
  const bool otherprocedure =
      run.type(offset) == ANA_CALLDEST && offset != trace.candidate && run.type(trace.candidate) != ANA_CALLDEST;
  if (otherprocedure && !(Looseness() == LOOSE_FUZZY && trace.returned)) return Failtrace(trace);
  if (!Iscommandstart(run.map[offset])) return Failtrace(trace);
  if (!(run.marks[offset] & kVisited)) trace.visited.push_back(offset);
  run.marks[offset] |= kVisited;
  if (pushed != 0) run.marks[offset] |= kVisitedpushed;
  trace.lowest = std::min(trace.lowest, offset);
  trace.highest = std::max(trace.highest, offset);
  return true;
}

// Decodes the command for the walk: its length, or 0 when it is bad or the options do not accept it.
uint32_t Decodewalked(Analysisrun& run, uint32_t offset, Disasmresult& result) {
  const uint32_t length = Disasm(&run.copy[offset], run.codesize - offset, run.codebase + offset, run.map + offset,
                                 &result, DISASMMODE_TYPES, 0);
  if (length == 0 || result.error != DISASMERROR_NONE || (result.commandtype & CMDCLASS_MASK) == CMDCLASS_BAD) return 0;
  if (Writesonlystack(result)) run.commands[offset] &= ~CMD_LABEL;
  return Warningsallowed(result.warnings) ? length : 0;
}

// A jump ends the path: its destination, or each entry of its switch table, starts another.
void Followjump(const Analysisrun& run, Trace& trace, const Disasmresult& result, uint32_t pushed) {
  const int looseness = Looseness();
  if (result.jumpconstant != 0) {
    if (run.insideaddress(result.jumpconstant))
      Pushpath(trace, result.jumpconstant - run.codebase, pushed);
    else if (looseness != LOOSE_FUZZY)
      trace.failed = true;
  } else if (result.switchtable != 0 && run.insideaddress(result.switchtable)) {
    Pushtableentries(run, trace, result.switchtable - run.codebase, pushed);
  } else {
    trace.unknownjump = true;
    if (looseness == LOOSE_STRICT) trace.failed = true;
  }
}

// A return ends the path. One into a code address that the path pushed is a jump there, which is commented.
void Followreturn(Analysisrun& run, Trace& trace, uint32_t offset, uint32_t pushed) {
  if (pushed == 0 || !run.insideaddress(pushed)) {
    trace.returned = true;
    return;
  }
  char text[TEXTLEN];
  std::snprintf(text, sizeof text, "RET used as a jump to <+%08X>", pushed - run.module->base);
  Quickinsertname(run.codebase + offset, NAMETYPE_ANALYSERCOMMENT, text);
  const uint32_t target = pushed - run.codebase;
  if (run.type(target) == ANA_COMMAND) run.map[target] = (run.map[target] & ~ANA_TYPEMASK) | ANA_JUMPDEST;
  Pushpath(trace, target, 0);
}

// The code address that the path carries as pushed past a command that neither jumps, calls nor returns: PUSH of an
// address in the code sets it, and a command that may move the stack forgets it.
uint32_t Pushedafter(const Analysisrun& run, uint32_t offset, const Disasmresult& result, uint32_t pushed) {
  const uint8_t first = run.copy[offset + result.prefixcount];
  if (first == kPushimmediate) return run.insideaddress(result.immediate) ? result.immediate : 0;
  const int commandclass = result.commandtype & CMDCLASS_MASK;
  const bool writesesp = result.operands[0].type == OPTYPE_REG32 && result.operands[0].scale[REG_ESP] == 1;
  const bool movesstack = commandclass == CMDCLASS_PUSH || commandclass == CMDCLASS_POP ||
                          commandclass == CMDCLASS_BAD || first == kPopf || first == kEnter || first == kLeave || writesesp;
  return movesstack ? 0 : pushed;
}

// Walks one path from the offset; the trace fails or the path ends.
void Walkpath(Analysisrun& run, Trace& trace, uint32_t offset, uint32_t pushed) {
  Disasmresult result;
  while (!trace.failed) {
    if (!Enterpath(run, trace, offset, pushed)) return;
    const uint32_t length = Decodewalked(run, offset, result);
    if (length == 0) {
      trace.failed = true;
      return;
    }
    const int commandclass = result.commandtype & CMDCLASS_MASK;
    // A call over inline data is a jump that pushes the data's address: a code address pushed before is no longer
    // on top.
    const bool inlinecall = commandclass == CMDCLASS_CALL && run.kind(offset) == KIND_JUMP;
    if (commandclass == CMDCLASS_JMP || inlinecall) return Followjump(run, trace, result, inlinecall ? 0 : pushed);
    if (commandclass == CMDCLASS_RET || commandclass == CMDCLASS_INTRET)
      return Followreturn(run, trace, offset, pushed);
    if (commandclass == CMDCLASS_JCC) {
      if (result.jumpconstant == 0 || !run.insideaddress(result.jumpconstant)) {
        trace.failed = true;
        return;
      }
      Pushpath(trace, result.jumpconstant - run.codebase, pushed);
    } else if (commandclass == CMDCLASS_CALL) {
      const uint32_t destination = Calldestination(run, offset, result);
      if (destination != 0 && (destination == run.exitthread || destination == run.exitprocess)) {
        trace.returned = true;
        return;
      }
      pushed = 0;
    } else {
      pushed = Pushedafter(run, offset, result, pushed);
    }
    offset += length;
  }
}

void Markprocedure(Analysisrun& run, uint32_t first, uint32_t last, Analysisresults& results) {
  if (!(run.map[first] & ANA_PROCMASK)) run.map[first] |= ANA_PROCSTART;
  for (uint32_t k = first + 1; k < last; ++k) run.map[k] = (run.map[k] & ~ANA_PROCMASK) | ANA_PROCBODY;
  if (!(run.map[last] & ANA_PROCMASK)) run.map[last] |= ANA_PROCEND;
  ++results.procedures;
}

// Lays the procedures of a successful trace; false when its shape is no procedure.
bool Shapeprocedures(Analysisrun& run, const Trace& trace, Analysisresults& results) {
  const int looseness = Looseness();
  const uint32_t alignment = looseness == LOOSE_STRICT ? kStrictalignment : kLoosealignment;
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  bool open = true;
  uint32_t first = trace.lowest, last = trace.lowest;
  for (uint32_t at = trace.lowest; at <= trace.highest && at < run.codesize; at = Nextcommand(run, at)) {
    if (run.marks[at] & kVisited) {
      if (!open) {
        first = at;
        open = true;
      }
      last = at;
      continue;
    }
    if (!Iscommandstart(run.map[at])) {
      if (looseness != LOOSE_FUZZY) return false;
    } else if (const int filler = Isfilling(at, run.copy.data(), run.codesize, alignment); filler > 0) {
      for (int k = 0; k < filler && at + k < run.codesize; ++k) run.map[at + k] &= ~ANA_CONFIRMED;
      continue;
    } else if (looseness != LOOSE_FUZZY) {
      return false;
    }
    if (open && first < last) ranges.emplace_back(first, last);
    open = false;
  }
  if (open && first < last) ranges.emplace_back(first, last);
  for (const auto& [start, end] : ranges) Markprocedure(run, start, end, results);
  return true;
}

bool Isjumporreturn(const Analysisrun& run, uint32_t offset) {
  const uint8_t kind = run.kind(offset);
  return kind == KIND_JUMP || kind == KIND_END;
}

// One candidate; the offset where the candidate walk resumes.
uint32_t Tracecandidate(Analysisrun& run, uint32_t candidate, Analysisresults& results) {
  Trace trace;
  trace.candidate = trace.lowest = trace.highest = candidate;
  Pushpath(trace, candidate, 0);
  while (!trace.stack.empty() && !trace.failed) {
    const auto [offset, pushed] = trace.stack.back();
    trace.stack.pop_back();
    Walkpath(run, trace, offset, pushed);
  }
  const int looseness = Looseness();
  if (trace.lowest == trace.highest) trace.failed = true;
  if (!trace.returned && !(looseness == LOOSE_FUZZY && trace.unknownjump)) trace.failed = true;
  const bool shaped = !trace.failed && Shapeprocedures(run, trace, results);
  for (const uint32_t offset : trace.visited) run.marks[offset] &= ~kVisited;
  if (shaped || looseness != LOOSE_FUZZY || Isjumporreturn(run, candidate)) return candidate + 1;
  uint32_t at = Nextcommand(run, candidate);
  while (at < run.codesize) {
    if (Isdestination(run.map[at]) || !Iscommandstart(run.map[at])) return at;
    if (Isjumporreturn(run, at)) return Nextcommand(run, at);
    at = Nextcommand(run, at);
  }
  return at;
}

void Decidepurity(Analysisrun& run) {
  const Module& module = *run.module;
  if (module.jumpreferences == nullptr) return;
  // Procedure ranges in address order, then one pass over the references marks those that leave theirs.
  std::vector<std::pair<uint32_t, uint32_t>> procedures;
  for (uint32_t at = 0; at < run.codesize; ++at) {
    if ((run.map[at] & ANA_PROCMASK) != ANA_PROCSTART) continue;
    uint32_t end = at + 1;
    while (end < run.codesize && (run.map[end] & ANA_PROCMASK) == ANA_PROCBODY) ++end;
    if (end < run.codesize && (run.map[end] & ANA_PROCMASK) == ANA_PROCEND) procedures.emplace_back(at, end);
  }
  std::vector<bool> leaves(procedures.size(), false);
  for (int k = 0; k < module.jumpreferencecount; ++k) {
    const Jumpreference& reference = module.jumpreferences[k];
    if (reference.type == JREF_CALL) continue;
    auto it = std::upper_bound(procedures.begin(), procedures.end(), reference.source,
                               [](uint32_t value, const auto& range) { return value < range.first; });
    if (it == procedures.begin()) continue;
    --it;
    if (reference.source > it->second) continue;
    if (reference.destination < it->first || reference.destination > it->second)
      leaves[static_cast<size_t>(it - procedures.begin())] = true;
  }
  for (size_t k = 0; k < procedures.size(); ++k) {
    const auto [start, end] = procedures[k];
    bool pure = !leaves[k];
    for (uint32_t at = start; pure && at <= end; at = Nextcommand(run, at))
      pure = !(run.commands[at] & CMD_LABEL) && run.kind(at) != KIND_CALL;
    if (pure)
      run.commands[start] &= ~CMD_LABEL;
    else
      run.commands[start] |= CMD_LABEL;
  }
}

enum class Frame { None, Pushed, Enter };

constexpr int64_t kNoreturnseen = -1;
constexpr int64_t kMixedreturns = -2;  // returns that free different numbers of bytes

struct Procedurefacts {
  Frame frame = Frame::None;
  uint32_t setup = 0;
  uint32_t release = 0;
  bool releaseimpossible = false;
  int32_t locals = 0;
  int64_t returnsize = kNoreturnseen;  // or kMixedreturns
};

void Noteret(const Analysisrun& run, uint32_t at, Procedurefacts& facts) {
  int64_t size = -1;
  if (run.copy[at] == kReturn) size = 0;
  if (run.copy[at] == kReturnimmediate && uint64_t{at} + 3 <= run.codesize) size = Load<uint16_t>(&run.copy[at + 1]);
  if (size < 0) return;
  if (facts.returnsize == kNoreturnseen)
    facts.returnsize = size;
  else if (facts.returnsize != size)
    facts.returnsize = kMixedreturns;
}

uint32_t Scanprologue(const Analysisrun& run, uint32_t start, Procedurefacts& facts) {
  bool ebppushed = false;
  bool framed = false;
  int32_t adjustment = 0;
  uint32_t at = start;
  for (; at < run.codesize; at = Nextcommand(run, at)) {
    const uint8_t position = run.map[at] & ANA_PROCMASK;
    if (at != start && (position != ANA_PROCBODY || run.type(at) != ANA_COMMAND)) break;
    const uint8_t kind = run.kind(at);
    if (kind == KIND_JUMP || kind == KIND_END || kind == KIND_CONDITIONAL || kind == KIND_CALL || kind == KIND_POP)
      break;
    const uint8_t* bytes = &run.copy[at];
    const uint32_t room = run.codesize - at;
    if ((ebppushed || framed) && (kind == KIND_PUSH || kind == KIND_PUSHREGISTER))
      break;
    if (bytes[0] == kPushebp && !ebppushed) {
      ebppushed = true;
    } else if (ebppushed && !framed && Ismovebpespat(run, at, true)) {
      facts.frame = Frame::Pushed;
      facts.setup = at - start;
      framed = true;
      ebppushed = false;
    } else if (!ebppushed && !framed && room >= 4 && Isenter(bytes)) {
      facts.frame = Frame::Enter;
      facts.setup = at - start;
      framed = true;
    } else if (room >= 3 && bytes[0] == kArithmeticsignedimm8 && (bytes[1] == kAddesp || bytes[1] == kSubesp)) {
      const int32_t value = static_cast<int8_t>(bytes[2]);
      adjustment = bytes[1] == kSubesp ? -value : value;
      at = Nextcommand(run, at);
      break;
    } else if (room >= 6 && bytes[0] == kArithmeticimm32 && (bytes[1] == kAddesp || bytes[1] == kSubesp)) {
      const int32_t value = static_cast<int32_t>(Load<uint32_t>(bytes + 2));
      adjustment = bytes[1] == kSubesp ? -value : value;
      at = Nextcommand(run, at);
      break;
    }
  }
  if (adjustment < 0 && adjustment % kStackslot == 0 && !ebppushed) facts.locals = -adjustment;
  return at;
}

// Scans the body to the last command; the offset of the last command, or 0 when the scan left the procedure.
bool Scanbody(const Analysisrun& run, uint32_t from, Procedurefacts& facts, uint32_t& last) {
  for (uint32_t at = from; at < run.codesize; at = Nextcommand(run, at)) {
    const uint8_t position = run.map[at] & ANA_PROCMASK;
    if (position != ANA_PROCBODY && position != ANA_PROCEND) return false;
    if (Iscommandstart(run.map[at])) {
      Noteret(run, at, facts);
      if (facts.frame != Frame::None && facts.release == 0 && !facts.releaseimpossible) {
        const uint8_t* bytes = &run.copy[at];
        const bool popebp =
            bytes[0] == kPopebp || (at + 1 < run.codesize && bytes[0] == kPopmemory && bytes[1] == kPopintoebp);
        if (popebp) {
          if (facts.frame == Frame::Pushed) facts.release = at; else facts.releaseimpossible = true;
        } else if (bytes[0] == kLeave) {
          if (facts.frame == Frame::Enter) facts.release = at; else facts.releaseimpossible = true;
        }
      }
    }
    if (position == ANA_PROCEND) {
      last = at;
      return true;
    }
  }
  return false;
}

}  // namespace

bool Recogniseprocedures(Analysisrun& run, Analysisresults& results) {
  for (uint32_t at = 0; at < run.codesize;) {
    if (Checkprogress(run, at)) return false;
    if (!Iscandidate(run, at)) {
      ++at;
      continue;
    }
    at = std::max(at + 1, Tracecandidate(run, at, results));
  }
  for (uint32_t at = 0; at < run.codesize; ++at) run.marks[at] &= ~(kVisited | kVisitedpushed);
  Decidepurity(run);
  return true;
}

bool Addprocedureitems(Analysisrun& run, Analysisresults& /*results*/) {
  for (uint32_t start = 0; start < run.codesize; ++start) {
    if (Checkprogress(run, start)) return false;
    if ((run.map[start] & ANA_PROCMASK) != ANA_PROCSTART) continue;
    Procedurefacts facts;
    // The first command belongs to the prologue whatever its procedure bits.
    const uint32_t body = Scanprologue(run, start, facts);
    for (uint32_t at = start; at < body; at = Nextcommand(run, at)) Noteret(run, at, facts);
    uint32_t last = 0;
    const bool reached = Scanbody(run, std::max(body, start + 1), facts, last);
    if (facts.release == 0 && facts.locals == 0) continue;
    Proceduredata item{};
    item.start = run.codebase + start;
    item.size = reached ? last - start : 1;
    if (facts.returnsize >= 1) {
      item.type = PROC_RETNKNOWN;
      item.returnbytes = static_cast<uint32_t>(facts.returnsize);
    } else {
      item.type = PROC_RETNUNKNOWN;
    }
    if (!(run.commands[start] & CMD_LABEL)) item.type |= PROC_PURE;
    if (facts.release != 0) {
      item.framesetup = facts.setup;
      item.framerelease = facts.release - start;
    }
    item.localbytes = static_cast<uint32_t>(facts.locals);
    Addsorteddata(&gProcedures, &item);
  }
  return true;
}
