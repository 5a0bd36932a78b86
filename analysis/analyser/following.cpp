#include "analysis/analyser/following.h"

#include <algorithm>
#include <cstring>

#include "analysis/analyser/gaps.h"
#include "analysis/analyser/idioms.h"
#include "analysis/callpairs/callpairs.h"
#include "analysis/records/jumpreferences.h"
#include "base/bytes.h"
#include "base/text.h"
#include "codec/commands/names.h"
#include "codec/walk/codebytes.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "karveth/disasm.h"
#include "karveth/memory.h"
#include "karveth/names.h"
#include "karveth/session.h"

namespace {

constexpr uint32_t kFSlowlimit = 4096;
constexpr uint32_t kSuspectlow = 0x100000;
constexpr uint32_t kSuspecthigh = 0xFFF00000;
constexpr int kCallcountmax = 3;
constexpr int kSeedscore = 128;
constexpr int kScorepercall = 64;
constexpr uint32_t kWalkbackmax = 16;

// Warnings that an option may accept, with the option that accepts each.
struct Acceptedwarning {
  uint32_t warning;
  const int* option;
};
const Acceptedwarning kAcceptedwarnings[] = {
    {DISASMWARNING_FAR, &gAcceptfarcalls},
    {DISASMWARNING_SEGMENTMODIFIED, &gAcceptsegmentchanges},
    {DISASMWARNING_PRIVILEGED, &gAcceptprivileged},
    {DISASMWARNING_IO, &gAcceptio},
    {DISASMWARNING_SHIFTRANGE, &gAcceptlargeshifts},
    {DISASMWARNING_SUPERFLUOUSPREFIX, &gAcceptsuperfluousprefixes},
    {DISASMWARNING_LOCKPREFIX, &gAcceptlockprefixes},
    {DISASMWARNING_UNALIGNEDSTACK, &gAcceptunalignedstack},
    {DISASMWARNING_NONSTANDARD, &gAcceptnonstandard},
};

bool Allwarningsaccepted(uint32_t warnings) {
  for (const Acceptedwarning& accepted : kAcceptedwarnings)
    if ((warnings & accepted.warning) && !*accepted.option) return false;
  return (warnings & ~(DISASMWARNING_DANGEROUS | DISASMWARNING_MAYCRASH |
                       DISASMWARNING_FAR | DISASMWARNING_SEGMENTMODIFIED | DISASMWARNING_PRIVILEGED |
                       DISASMWARNING_IO | DISASMWARNING_SHIFTRANGE | DISASMWARNING_SUPERFLUOUSPREFIX |
                       DISASMWARNING_LOCKPREFIX | DISASMWARNING_UNALIGNEDSTACK | DISASMWARNING_NONSTANDARD)) == 0;
}

int Commandclass(const Disasmresult& result) { return result.commandtype & CMDCLASS_MASK; }

bool Hasprefix(const Analysisrun& run, uint32_t offset, int prefixcount, uint8_t prefix) {
  for (int k = 0; k < prefixcount && offset + k < run.codesize; ++k)
    if (run.copy[offset + k] == prefix) return true;
  return false;
}

bool Inmemory(uint32_t address) { return Findmemory(address) != nullptr; }

// A byte register with memory: the arithmetic byte forms, TEST, XCHG and MOV.
bool Isbyteregistermemory(uint8_t opcode) {
  const int form = Arithmeticformof(opcode);
  return form == ARITHFORM_RM8REG8 || form == ARITHFORM_REG8RM8 || opcode == kTest8 || opcode == kXchg8 ||
         opcode == kMovstore8;
}

// A dword register with memory: the arithmetic operations into memory, TEST and XCHG.
bool Isdwordregistermemory(uint8_t opcode) {
  return Arithmeticformof(opcode) == ARITHFORM_RMREG || opcode == kTest32 || opcode == kXchg32;
}

// The forms that zero or repeated bytes decode into, addressing memory outside the module: a register with memory
// based on that register (or on the dword of a byte register), as 00 00 and 09 09 are.
bool Looksrepeated(const Analysisrun& run, uint32_t offset, uint32_t length, const Disasmresult& result) {
  if (length < 2) return false;
  const uint32_t at = offset + static_cast<uint32_t>(result.prefixcount);
  if (at + 1 >= run.codesize) return false;
  const uint8_t opcode = run.copy[at];
  const uint8_t modrm = run.copy[at + 1];
  if (Isregisterform(modrm)) return false;
  const Module& module = *run.module;
  if (result.addressconstant - module.base < module.size) return false;
  const int reg = Modrmreg(modrm), rm = Modrmrm(modrm);
  if (Isbyteregistermemory(opcode)) return rm == gReg8to32[reg];
  // Not through a SIB byte, nor with rm 5 (a bare displacement, or EBP with one).
  if (Isdwordregistermemory(opcode)) return rm == reg && rm != RM_SIB && rm != RM_DISPLACEMENT;
  return false;
}

// A scaled index without a plain register needs a displacement that points somewhere real.
bool Scaledindexplausible(const Analysisrun& run, uint32_t offset, const Disasmresult& result) {
  if (run.copy[offset + result.prefixcount] == kLea) return true;  // LEA computes, it does not read
  for (const Operandrecord& operand : result.operands) {
    if (operand.type == OPTYPE_NONE || (operand.type & OPTYPE_REGISTER) || operand.type == OPTYPE_IMMEDIATE) continue;
    if (operand.segment == SEG_FS) continue;
    bool scaled = false, plain = false;
    for (uint8_t scale : operand.scale) {
      scaled |= scale >= 2;
      plain |= scale == 1;
    }
    if (scaled && !plain && (operand.constant == 0 || !Inmemory(operand.constant))) return false;
  }
  return true;
}

bool Relocationsfit(const Analysisrun& run, uint32_t offset, uint32_t length, const Disasmresult& result) {
  const uint32_t fieldstart = result.fixupbytes > 0 ? static_cast<uint32_t>(result.fixupstart) : length;
  const uint32_t fieldend = result.fixupbytes > 0 ? fieldstart + static_cast<uint32_t>(result.fixupbytes) : length;
  for (uint32_t k = 0; k < length; ++k) {
    const uint32_t at = offset + k;
    if (k >= fieldstart && k < fieldend) {
      if (run.relocstart(at) && (k - fieldstart) % 4 != 0) return false;
    } else if (run.underreloc(at)) {
      return false;
    }
  }
  return true;
}

uint8_t Kindof(const Analysisrun& run, uint32_t offset, const Disasmresult& result) {
  switch (Commandclass(result)) {
    case CMDCLASS_JCC: return KIND_CONDITIONAL;
    case CMDCLASS_JMP: return KIND_JUMP;
    case CMDCLASS_PUSH: return result.operands[0].type == OPTYPE_REG32 ? KIND_PUSHREGISTER : KIND_PUSH;
    case CMDCLASS_POP:
    case CMDCLASS_POPFLAGS: return KIND_POP;
    case CMDCLASS_RET: return KIND_END;
    case CMDCLASS_CALL: {
      const uint32_t destination = Calldestination(run, offset, result);
      const bool noreturn = destination != 0 && (destination == run.exitthread || destination == run.exitprocess);
      return noreturn ? KIND_END : KIND_CALL;
    }
    default: return KIND_OTHER;
  }
}

bool Isjumporcall(int commandclass) {
  return commandclass == CMDCLASS_JMP || commandclass == CMDCLASS_JCC || commandclass == CMDCLASS_CALL;
}

void Validateone(Analysisrun& run, uint32_t offset, Disasmresult& result) {
  const uint32_t length = Decodeat(run, offset, result, DISASMMODE_TYPES);
  if (length == 0 || result.error != DISASMERROR_NONE || Commandclass(result) == CMDCLASS_BAD) return;
  if (length > CMD_LENGTHMASK || offset + length > run.codesize) return;
  for (uint32_t k = 1; k < length; ++k)
    if (run.commands[offset + k] & CMD_LABEL) return;
  if (run.relocated && !Relocationsfit(run, offset, length, result)) return;
  const bool memoryoperand = result.memorytype != 0;
  if (memoryoperand && result.indexscale == 0) {
    const bool lowfs =
        Hasprefix(run, offset, result.prefixcount, kSegmentprefixes[SEG_FS]) && result.addressconstant < kFSlowlimit;
    if (!lowfs && !Inmemory(result.addressconstant)) return;
  }
  const int commandclass = Commandclass(result);
  if (Isjumporcall(commandclass) && !memoryoperand && result.jumpconstant != 0 &&
      !run.insideaddress(result.jumpconstant) && !Inmemory(result.jumpconstant))
    return;
  if (!Scaledindexplausible(run, offset, result)) return;

  uint8_t bits = static_cast<uint8_t>(length);
  if (memoryoperand && run.insideaddress(result.addressconstant)) bits |= CMD_CODEOPERAND;
  if (memoryoperand && Looksrepeated(run, offset, length, result)) bits |= CMD_SUSPICIOUS;
  if (memoryoperand && result.addressconstant >= kSuspectlow && result.addressconstant < kSuspecthigh &&
      !Inmemory(result.addressconstant))
    bits |= CMD_SUSPICIOUS;
  if (result.commandtype & CMDTYPE_RARE) bits |= CMD_RARE;
  if (const uint32_t warnings = Relevantwarnings(result.warnings); warnings != 0)
    bits |= Allwarningsaccepted(warnings) ? CMD_RARE : CMD_SUSPICIOUS;
  run.commands[offset] = (run.commands[offset] & CMD_LABEL) | bits;
  run.marks[offset] = (run.marks[offset] & ~MARK_KINDMASK) | Kindof(run, offset, result);

  if (commandclass == CMDCLASS_CALL && result.warnings == 0 && run.insideaddress(result.jumpconstant)) {
    const uint32_t target = result.jumpconstant - run.codebase;
    const int count = run.marks[target] / MARK_CALLONE;
    if (!run.confirmed(target) && !run.underreloc(target) && count < kCallcountmax)
      run.marks[target] = static_cast<uint8_t>((run.marks[target] & ~MARK_CALLCOUNT) | ((count + 1) * MARK_CALLONE));
  }
}

// Clears the item that `offset` falls inside, back to its start (at most 16 bytes back).
void Clearenclosingitem(Analysisrun& run, uint32_t offset) {
  uint32_t start = offset;
  while (start > 0 && offset - start < kWalkbackmax && Iscontinuation(run.map[start])) --start;
  uint32_t from = start;
  if (Iscommandstart(run.map[start]) && start + run.length(start) <= offset) from = start + run.length(start);
  for (uint32_t k = from; k < offset; ++k) {
    run.map[k] = 0;
    run.marks[k] &= ~MARK_KINDMASK;
  }
}

void Markcommand(Analysisrun& run, uint32_t offset, uint32_t length) {
  const uint8_t type = run.type(offset);
  const uint8_t start = Isdestination(type) ? type : uint8_t{ANA_COMMAND};
  run.map[offset] = kConfirmed | start;
  for (uint32_t k = 1; k < length; ++k) run.map[offset + k] = kConfirmed | ANA_CODECONT;
}

bool Anyconfirmed(const Analysisrun& run, uint32_t offset, uint32_t size) {
  for (uint32_t k = 0; k < size; ++k)
    if (run.confirmed(offset + k)) return true;
  return false;
}
bool Anyrelocated(const Analysisrun& run, uint32_t offset, uint32_t size) {
  for (uint32_t k = 0; k < size; ++k)
    if (run.underreloc(offset + k)) return true;
  return false;
}

void Confirmeddata(Analysisrun& run, uint32_t offset, uint8_t type, uint32_t size) {
  Markitem(run, offset, kConfirmed | type, size, kConfirmed | ANA_DATACONT);
}

// Items of the memory types of the disassembler: type, bytes.
struct Memoryitem {
  int memorytype;
  uint8_t type;
  uint32_t size;
  uint32_t count;
};
constexpr Memoryitem kMemoryitems[] = {
    {OPTYPE_FLOAT4, ANA_FLOAT4, 4, 1},  {OPTYPE_FARPTR, ANA_FWORD, 6, 1},   {OPTYPE_FLOAT8, ANA_FLOAT8, 8, 1},
    {OPTYPE_QWORD, ANA_QWORD, 8, 1},    {OPTYPE_FLOAT10, ANA_FLOAT10, 10, 1}, {OPTYPE_BCD, ANA_TBYTE, 10, 1},
    {OPTYPE_3DNOW, ANA_FLOAT4, 4, 2},   {OPTYPE_SSE, ANA_FLOAT4, 4, 4},
};

void Typeaddresseddata(Analysisrun& run, uint32_t offset) {
  if (!(run.commands[offset] & CMD_CODEOPERAND)) {
    run.indextable = 0;
    return;
  }
  Disasmresult result;
  Decodeat(run, offset, result, DISASMMODE_TYPES);
  const int memorytype = result.memorytype;
  if (memorytype != OPTYPE_DWORD) run.indextable = 0;
  if (!run.insideaddress(result.addressconstant)) return;
  const uint32_t data = result.addressconstant - run.codebase;
  const uint64_t room = run.codesize - data;
  const bool hasindex = result.indexscale != 0;
  if (memorytype == OPTYPE_BYTE || memorytype == 0x11) {
    if (hasindex)
      run.indextable = result.addressconstant;
    else if (!run.confirmed(data) && !run.underreloc(data))
      run.map[data] = kConfirmed | ANA_BYTE;
  } else if (memorytype == OPTYPE_WORD) {
    if (room >= 2 && !run.confirmed(data) && !Anyrelocated(run, data, 2)) Confirmeddata(run, data, ANA_WORD, 2);
  } else if (memorytype == OPTYPE_DWORD) {
    if (room < 4 || Anyconfirmed(run, data, 4) || (run.underreloc(data) && !run.relocstart(data))) return;
    for (uint32_t k = 1; k < 4; ++k)
      if (run.relocstart(data + k)) return;
    Confirmeddata(run, data, ANA_DWORD, 4);
    const bool jumptable = Commandclass(result) == CMDCLASS_JMP || Commandclass(result) == CMDCLASS_CALL;
    if (hasindex && !jumptable && room >= 8 && !run.relocstart(data + 4) &&
        run.dwordtables.size() < ANALYSIS_DWORDTABLES)
      run.dwordtables.push_back(data + 4);
  } else {
    for (const Memoryitem& item : kMemoryitems) {
      if (item.memorytype != memorytype) continue;
      const uint32_t total = item.size * item.count;
      if (room < total || Anyconfirmed(run, data, total) || Anyrelocated(run, data, total)) return;
      for (uint32_t k = 0; k < item.count; ++k) Confirmeddata(run, data + k * item.size, item.type, item.size);
    }
  }
}

// A call into the middle of an older item: that item and the guesses before it are decided again.
void Reanalysefrom(Analysisrun& run, uint32_t destination) {
  uint32_t start = destination;
  while (start > 0 && Iscontinuation(run.map[start])) --start;
  for (uint32_t k = start; k <= destination; ++k) {
    run.map[k] = 0;
    run.marks[k] &= ~MARK_KINDMASK;
  }
  // Earlier items go too, back to the last place where code certainly began or ended.
  while (start > 0) {
    uint32_t item = start - 1;
    while (item > 0 && Iscontinuation(run.map[item])) --item;
    const uint8_t kind = run.kind(item);
    if (Isdestination(run.map[item]) || kind == KIND_JUMP || kind == KIND_END) break;
    for (uint32_t k = item; k < start; ++k) run.map[k] = 0;
    start = item;
  }
  if (start < run.gap) run.gap = start;
  // The bytes are plausible commands again wherever the linear pass found them so.
  Disasmresult result;
  for (uint32_t k = start; k <= destination; ++k)
    if (run.length(k) == 0 && !run.underreloc(k)) Validateone(run, k, result);
}

void Followcallat(Analysisrun& run, uint32_t offset) {
  Disasmresult result;
  Decodeat(run, offset, result, DISASMMODE_COMMENTS);
  if (Followinlinetext(run, offset, result)) return;
  // The comment mode also reads the destination of a call through memory, such as an import slot.
  Addcallpair(run.codebase + offset, result.jumpconstant ? result.jumpconstant : result.destination);
  uint32_t destination = result.jumpconstant ? result.jumpconstant : 0;
  if (destination && run.insideaddress(destination)) {
    const uint32_t target = destination - run.codebase;
    // Two calls into each other's commands could undo each other for ever; past a bound the older decision stays.
    if (Iscontinuation(run.map[target]) && run.length(target) != 0 && run.reanalyses < run.codesize) {
      ++run.reanalyses;
      Reanalysefrom(run, target);
    }
    Addjumpreference(run.module, JREF_CALL, offset, target);
    const bool certaindata = run.confirmed(target) && !Iscommandstart(run.map[target]);
    if (!certaindata && !run.hinted(target)) run.map[target] = (run.map[target] & ANA_CONFIRMED) | ANA_CALLDEST;
    run.pushseed(target);
  } else if (result.jumpconstant == 0 && result.switchtable != 0 && run.insideaddress(result.switchtable)) {
    Followcalltable(run, offset, result.switchtable - run.codebase);
  }
}

void Followjumpat(Analysisrun& run, uint32_t offset, bool conditional) {
  Disasmresult result;
  Decodeat(run, offset, result, DISASMMODE_TYPES);
  if (result.jumpconstant != 0) {
    if (run.insideaddress(result.jumpconstant)) {
      const uint32_t target = result.jumpconstant - run.codebase;
      Addjumpdestination(run, offset, target, conditional ? JREF_CONDITIONAL : JREF_JUMP);
      run.pushseed(target);
    }
  } else if (!conditional && result.switchtable != 0 && run.insideaddress(result.switchtable)) {
    Followswitchtable(run, offset, result.switchtable - run.codebase);
  }
}

void Followseed(Analysisrun& run, uint32_t offset) {
  if (!run.inside(offset) || run.hinted(offset)) return;
  const uint8_t mapbyte = run.map[offset];
  if (mapbyte & ANA_CONFIRMED) return;  // followed already, or certain data
  const uint32_t length = run.length(offset);
  if (length == 0 || offset + length > run.codesize) return;
  if (Iscontinuation(mapbyte) || (run.type(offset) != ANA_UNKNOWN && !Iscommandstart(mapbyte)))
    Clearenclosingitem(run, offset);
  // A guessed command that reaches into what is now certain is no command.
  for (uint32_t k = 1; k < length; ++k)
    if (run.confirmed(offset + k)) return;
  Markcommand(run, offset, length);
  Typeaddresseddata(run, offset);
  const uint32_t next = offset + length;
  switch (run.kind(offset)) {
    case KIND_CALL:
      Followcallat(run, offset);
      if (run.kind(offset) == KIND_CALL) run.pushseed(next);
      break;
    case KIND_JUMP:
      Followjumpat(run, offset, false);
      break;
    case KIND_CONDITIONAL:
      Followjumpat(run, offset, true);
      run.pushseed(next);
      break;
    case KIND_END:
      break;
    default:
      Findhandlerinstallation(run, offset);
      run.pushseed(next);
      break;
  }
}

}  // namespace

uint32_t Relevantwarnings(uint32_t warnings) {
  return warnings & ~(DISASMWARNING_DANGEROUS | DISASMWARNING_MAYCRASH);
}

uint32_t Calldestination(const Analysisrun& run, uint32_t offset, const Disasmresult& typed) {
  uint32_t destination = typed.jumpconstant;
  if (destination == 0) {
    Disasmresult commented;
    Decodeat(run, offset, commented, DISASMMODE_COMMENTS);
    destination = commented.destination;
  }
  return destination ? Followcall(destination) : 0;
}

uint32_t Decodeat(const Analysisrun& run, uint32_t offset, Disasmresult& result, int mode) {
  return Disasm(&run.copy[offset], run.codesize - offset, run.codebase + offset, nullptr, &result, mode, 0);
}

void Addjumpdestination(Analysisrun& run, uint32_t source, uint32_t destination, uint8_t reftype) {
  if (!run.hinted(destination) && run.type(destination) != ANA_CALLDEST)
    run.map[destination] = (run.map[destination] & ANA_CONFIRMED) | ANA_JUMPDEST;
  Addjumpreference(run.module, reftype, source, destination);
}

void Preparefollowing(Analysisrun& run) {
  char name[TEXTLEN];
  const uint32_t end = run.codebase + run.codesize;
  static constexpr int kLabelclass[] = {NAMETYPE_LABEL, NAMETYPE_EXPORT, NAMETYPE_LIBRARY};
  for (const int type : kLabelclass) {
    uint32_t address = run.codebase;
    if (Findname(address, type, name) == 0) address = Findnextname(name);
    for (; address != 0 && address >= run.codebase && address < end; address = Findnextname(name))
      run.commands[address - run.codebase] |= CMD_LABEL;
  }
  // The name counts in the system module only: other DLLs, such as the one the system module forwards to, may
  // export it too, at lower addresses.
  auto systemexport = [](const char* exportname) -> uint32_t {
    uint32_t address = 0;
    for (uint32_t from = 1; from != 0; from = address + 1) {
      const int type = Findlabelbyname(exportname, &address, from, 0xFFFFFFFFu);
      if (type == 0) return 0;
      const Module* owner = Findmodule(address);
      if (!owner) continue;
      const std::string_view shortname(owner->shortname, strnlen(owner->shortname, MODULE_SHORTNAMELEN));
      if (Comparenocase(shortname.substr(0, 8), "KERNEL32") == 0) return type == NAMETYPE_EXPORT ? address : 0;
    }
    return 0;
  };
  run.exitthread = systemexport("ExitThread");
  run.exitprocess = systemexport("ExitProcess");
}

bool Validatecommands(Analysisrun& run) {
  Disasmresult result;
  for (uint32_t offset = 0; offset < run.codesize; ++offset) {
    if (Checkprogress(run, offset)) return false;
    if (run.confirmed(offset) || run.underreloc(offset)) continue;
    Validateone(run, offset, result);
  }
  return true;
}

void Pushseeds(Analysisrun& run) {
  const uint32_t entry = run.module->entry;
  std::vector<uint32_t> frequent;
  for (uint32_t offset = 0; offset < run.codesize; ++offset) {
    const int count = run.marks[offset] / MARK_CALLONE;
    if (count == 0) continue;
    run.marks[offset] &= ~MARK_CALLCOUNT;
    if (run.length(offset) == 0 || run.hinted(offset)) continue;
    const int score = kScorepercall * count + (Hasprologue(run, offset) ? kScorepercall : 0);
    if (score >= kSeedscore) frequent.push_back(offset);
  }
  // Last in, first out: the entry is pushed last so that it is followed first.
  const auto* hints = static_cast<const Analysishint*>(gAnalysishints.items);
  for (int k = 0; hints && k < gAnalysishints.count; ++k) {
    const Analysishint& hint = hints[k];
    if (hint.type != HINT_COMMAND || !run.insideaddress(hint.address)) continue;
    const uint64_t end = uint64_t{hint.address} + hint.size;
    for (uint64_t address = hint.address; address < end && run.insideaddress(static_cast<uint32_t>(address));) {
      const uint32_t offset = static_cast<uint32_t>(address) - run.codebase;
      if (run.length(offset) == 0) break;
      run.pushseed(offset);
      address += run.length(offset);
    }
  }
  for (auto it = frequent.rbegin(); it != frequent.rend(); ++it) run.pushseed(*it);
  if (run.insideaddress(entry) && !run.hinted(entry - run.codebase)) {
    const uint32_t offset = entry - run.codebase;
    run.map[offset] = (run.map[offset] & ANA_CONFIRMED) | ANA_CALLDEST;
    run.pushseed(offset);
  }
}

bool Followcode(Analysisrun& run) {
  run.gap = 0;
  while (run.gap < run.codesize || !run.seeds.empty()) {
    if (run.seeds.empty()) {
      if (Checkprogress(run, run.gap)) return false;
      Classifygap(run);
      continue;
    }
    const uint32_t seed = run.seeds.back();
    run.seeds.pop_back();
    Followseed(run, seed);
  }
  return true;
}

void Enddiscovery(Analysisrun& run) {
  char name[TEXTLEN];
  const uint32_t end = run.codebase + run.codesize;
  uint32_t address = run.codebase;
  if (Findname(address, NAMETYPE_EXPORT, name) == 0) address = Findnextname(name);
  for (; address != 0 && address >= run.codebase && address < end; address = Findnextname(name)) {
    const uint32_t offset = address - run.codebase;
    const uint8_t mapbyte = run.map[offset];
    if ((mapbyte & ANA_CONFIRMED) && ((mapbyte & ANA_TYPEMASK) == ANA_COMMAND || (mapbyte & ANA_TYPEMASK) == ANA_JUMPDEST))
      run.map[offset] = kConfirmed | ANA_CALLDEST;
  }
  for (uint32_t offset = 0; offset < run.codesize; ++offset) {
    run.commands[offset] |= CMD_LABEL;
    run.map[offset] &= ~Analysisrun::ANA_HINTBIT;
    if (!Iscommandstart(run.map[offset])) run.marks[offset] &= ~MARK_KINDMASK;
  }
  Finishjumpreferences(run.module);
}
