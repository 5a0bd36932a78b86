// The pending list of lifted INT3s, and the hit trace: INT3s of the debugger's own that mark which commands of a code
// section ran, and the run-trace and skip marks that share their map.
#include "engine/breakpoints/hittrace.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/buffer.h"
#include "base/range.h"
#include "codec/walk/codebytes.h"
#include "engine/breakpoints/effects.h"
#include "engine/breakpoints/int3.h"
#include "engine/session/session.h"
#include "karveth/analysis.h"
#include "karveth/disasm.h"
#include "karveth/log.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/session.h"

namespace {

Pendingbreakpoint gPendingbreakpoints[PENDING_MAXBREAKPOINTS];
int gPendingbreakpointcount;

constexpr uint8_t kPlanted = HITTRACEBYTE_INT3;
constexpr uint8_t kMarked = HITTRACEBYTE_POINT | HITTRACEBYTE_RTMARK;

bool Commandstart(uint8_t analysis) { return (analysis & ANA_TYPEMASK) >= ANA_COMMAND; }
bool Inprocedure(uint8_t analysis) {
  return Commandstart(analysis) && (analysis & ANA_PROCMASK) && (analysis & ANA_CONFIRMED);
}

uint8_t Runtracemark(uint8_t flags) { return static_cast<uint8_t>((flags & ~HITTRACEBYTE_SKIP) | kMarked); }
uint8_t Plainpoint(uint8_t flags) {
  return static_cast<uint8_t>((flags & ~HITTRACEBYTE_RTMARK) | HITTRACEBYTE_POINT);
}

bool Incode(const Module& module, uint32_t address) {
  return Range{module.codebase, module.codesize}.contains(address);
}

bool Breakpointint3(uint32_t address) {
  const Breakpoint* breakpoint = Findbreakpoint(address);
  return breakpoint && (breakpoint->type & BPTYPE_INMEMORY);
}

// Puts the hit trace's INT3 back at a run-trace mark that run control lifted for one command.
void Rearmmark(uint32_t address) {
  uint8_t* saved = nullptr;
  uint8_t* flags = Findhittrace(address, &saved, nullptr);
  if (flags == nullptr) return;
  const Heldcode held;
  if (Breakpointint3(address) || (*flags & kPlanted)) return;
  if (Readmemory(saved, address, 1, MEMMODE_SILENT) != 1) return;
  const uint8_t int3 = kInt3;
  if (Writememory(&int3, address, 1, MEMMODE_SILENT) == 1) *flags |= kPlanted;
}

// Selections excluded from the run trace must end only at their end: walks the commands as the user sees them.
bool Leavesonlyatend(uint32_t start, uint32_t end, const uint8_t* analysis) {
  uint32_t address = start;
  while (address < end) {
    const uint8_t kind = analysis ? analysis[address - start] : 0;
    if (kind != 0 && !Commandstart(kind)) break;
    uint8_t bytes[MEMORY_COMMANDSIZE];
    const uint32_t length = Readcommand(address, bytes);
    if (length == 0) break;
    Disasmresult result;
    const uint32_t taken = Disasm(bytes, length, address, nullptr, &result, DISASMMODE_TYPES, 0);
    if (taken == 0 || result.error != DISASMERROR_NONE) break;
    const int commandclass = result.commandtype & CMDCLASS_MASK;
    const bool jump = commandclass == CMDCLASS_JMP || commandclass == CMDCLASS_JCC;
    if (jump && !Range{start, end - start}.contains(result.destination)) break;
    if (commandclass == CMDCLASS_RET || commandclass == CMDCLASS_INTRET || commandclass == CMDCLASS_BAD) break;
    address += taken;
  }
  return address >= end;
}

bool Confirmskiprange(uint32_t start, uint32_t end, const uint8_t* analysis) {
  if (Leavesonlyatend(start, end, analysis)) return true;
  return Askuser("Possibly invalid selection",
                 "When Karveth encounters sequence of commands excluded from the Run trace, it sets temporary "
                 "breakpoint after the end of the sequence. The selected range contains data, invalid commands, "
                 "returns or jumps outside the selection, which may cause trace errors. Are you sure that the only "
                 "exit from the selection is on its end?",
                 ASK_QUESTION) == ANSWER_YES;
}

enum class Corruption { none, kept, restore, cancel };

// A planted INT3 that is no longer in memory: reported, and for the removals the user chooses.
Corruption Reportcorruption(int operation, uint32_t address, uint8_t inmemory, uint8_t saved) {
  Logcorruptedint3(address, inmemory, saved);
  constexpr const char* kTitle = "Trace breakpoint corrupted!";
  if (inmemory == saved) {
    Askuser(kTitle, Int3restoredtext(address, inmemory).c_str(), ASK_NOTICE);
    return Corruption::restore;
  }
  if (operation == HITTRACE_REMOVE || operation == HITTRACE_REMOVESILENT) {
    switch (Askuser(kTitle, Int3changedtext(address, inmemory, saved).c_str(), ASK_WARNINGCANCEL)) {
      case ANSWER_YES: return Corruption::kept;
      case ANSWER_NO: return Corruption::restore;
      case ANSWER_CANCEL: return Corruption::cancel;
    }
  }
  Askuser(kTitle, Int3overwrittentext(address, inmemory, saved).c_str(), ASK_NOTICE);
  return Corruption::restore;
}

// The module's maps, made on first use; both or neither.
bool Allocatemaps(Module& module) {
  Buffer<uint8_t> flags(module.codesize);
  Buffer<uint8_t> saved(module.codesize);
  if (!flags || !saved) {
    Error("Unable to allocate %li bytes of memory", static_cast<long>(uint64_t{module.codesize} * 2));
    return false;
  }
  module.hittracemap = flags.release();
  module.savedbytes = saved.release();
  return true;
}

void Releasemaps(Module& module) {
  std::free(module.hittracemap);
  std::free(module.savedbytes);
  module.hittracemap = module.savedbytes = nullptr;
}

bool Anyplanted(const Module& module) {
  return module.hittracemap && std::any_of(module.hittracemap, module.hittracemap + module.codesize,
                                           [](uint8_t flags) { return flags & kPlanted; });
}

}  // namespace

Hittracechange Hittracebytechange(int operation, uint8_t flags, uint8_t analysis) {
  const uint8_t procedure = analysis & ANA_PROCMASK;
  const uint8_t kind = analysis & ANA_TYPEMASK;
  switch (operation) {
    case HITTRACE_ADDCOMMANDS:
      if (Commandstart(analysis)) return {true, false, static_cast<uint8_t>(flags | HITTRACEBYTE_POINT)};
      break;
    case HITTRACE_ADDANALYSED:
      if (Inprocedure(analysis)) return {true, false, static_cast<uint8_t>(flags | HITTRACEBYTE_POINT)};
      break;
    case HITTRACE_REARM:
      if ((flags & (HITTRACEBYTE_POINT | HITTRACEBYTE_EXECUTED)) == (HITTRACEBYTE_POINT | HITTRACEBYTE_EXECUTED))
        return {true, false, static_cast<uint8_t>(flags & ~HITTRACEBYTE_EXECUTED)};
      break;
    case HITTRACE_REMOVE:
    case HITTRACE_REMOVESILENT: return {false, (flags & kPlanted) != 0, 0};
    case HITTRACE_MARKCOMMANDS:
      if (Commandstart(analysis)) return {true, false, Runtracemark(flags)};
      break;
    case HITTRACE_MARKBRANCHES:
      if (Inprocedure(analysis)) {
        const bool edge = procedure == ANA_PROCSTART || procedure == ANA_PROCEND || kind == ANA_JUMPDEST ||
                          kind == ANA_CALLDEST;
        return {true, false, edge ? Runtracemark(flags) : Plainpoint(flags)};
      }
      break;
    case HITTRACE_MARKENTRIES:
      if (Inprocedure(analysis)) {
        const bool entry = procedure == ANA_PROCSTART || (procedure == ANA_PROCBODY && kind == ANA_CALLDEST);
        return {true, false, entry ? Runtracemark(flags) : Plainpoint(flags)};
      }
      break;
    case HITTRACE_CLEARMARKS:
      return {false, false, static_cast<uint8_t>(flags & ~(HITTRACEBYTE_RTMARK | HITTRACEBYTE_SKIP))};
    case HITTRACE_SKIPRANGE:
      return {false, false, static_cast<uint8_t>((flags & ~HITTRACEBYTE_RTMARK) | HITTRACEBYTE_SKIP)};
  }
  return {false, false, flags};
}

void Clearpendingbreakpoints() { gPendingbreakpointcount = 0; }

int Addpendingbreakpoint(int kind, uint32_t address, uint32_t type) {
  if (gPendingbreakpointcount >= PENDING_MAXBREAKPOINTS) return -1;
  gPendingbreakpoints[gPendingbreakpointcount++] = {kind, address, type};
  return 0;
}

void Restorependingbreakpoints() {
  while (gPendingbreakpointcount > 0) {
    const Pendingbreakpoint entry = gPendingbreakpoints[--gPendingbreakpointcount];
    if (entry.kind == PENDINGKIND_STOPAT) Tempbreakpoint(entry.address, BPTYPE_RUNTOSTOP);
    else if (entry.type & BPTYPE_RUNTRACEMARK) Rearmmark(entry.address);
    else Setbreakpointext(entry.address, entry.type | BPTYPE_KEEPNAMES | BPTYPE_NOREDRAW, 0, 0);
  }
}

uint8_t* Findhittrace(uint32_t address, uint8_t** savedbyte, uint32_t* bytesleft) {
  if (savedbyte) *savedbyte = nullptr;
  if (bytesleft) *bytesleft = 0;
  Module* module = Findmodule(address);
  if (module == nullptr || module->hittracemap == nullptr || !Incode(*module, address)) return nullptr;
  const uint32_t offset = address - module->codebase;
  if (savedbyte) *savedbyte = module->savedbytes + offset;
  if (bytesleft) *bytesleft = module->codesize - offset;
  return module->hittracemap + offset;
}

int Handlehittrace(uint32_t address) {
  uint8_t* saved = nullptr;
  uint8_t* flags = Findhittrace(address, &saved, nullptr);
  if (flags == nullptr) return HITTRACE_NONE;
  if (*flags & kMarked) *flags |= HITTRACEBYTE_EXECUTED;
  if (*flags & HITTRACEBYTE_RTMARK) return HITTRACE_RUNTRACEMARK;
  if (!(*flags & kPlanted)) return HITTRACE_NONE;
  if (Writememory(saved, address, 1, MEMMODE_RAW) == 1) *flags &= ~kPlanted;
  return HITTRACE_POINT;
}

int Modifyhittrace(uint32_t start, uint32_t end, int operation) {
  if (start >= end) return -1;
  Module* module = Findmodule(start);
  if (module == nullptr || !Incode(*module, start) || end > uint64_t{module->codebase} + module->codesize) return -1;
  const bool hadmaps = module->hittracemap != nullptr;
  if (!hadmaps) {
    if (operation == HITTRACE_REARM || operation == HITTRACE_REMOVE || operation == HITTRACE_REMOVESILENT) return 0;
    if (!Allocatemaps(*module)) return -1;
  }
  const uint32_t size = end - start;
  const uint32_t offset = start - module->codebase;
  // The change is worked out on copies and kept only once the debuggee's memory holds it.
  Buffer<uint8_t> copy(size), flags(size), saved(size);
  if (!copy || !flags || !saved) {
    Error("Unable to allocate %li bytes of memory", static_cast<long>(size));
    if (!hadmaps) Releasemaps(*module);
    return -1;
  }
  std::memcpy(flags.data(), module->hittracemap + offset, size);
  std::memcpy(saved.data(), module->savedbytes + offset, size);
  const uint8_t* analysis = module->analysismap ? module->analysismap + offset : nullptr;

  const bool running = gRunstatus == RUNSTATUS_RUNNING;
  bool corrupted = false;
  int result = 0;
  {
    const Heldcode held;
    const Busytracing busy;
    if (operation == HITTRACE_SKIPRANGE && !Confirmskiprange(start, end, analysis)) {
      result = -1;
    } else if (Readmemory(copy.data(), start, size, operation == HITTRACE_REMOVESILENT ? MEMMODE_SILENT : 0) !=
               size) {
      result = -1;
    } else {
      Buffer<uint8_t> before(size);
      if (before) std::memcpy(before.data(), copy.data(), size);
      // The breakpoint table is walked alongside the bytes: one binary search, then one step per breakpoint.
      const auto* breakpoints = reinterpret_cast<const Breakpoint*>(gBreakpoints.items);
      int next = Findsorteddataindex(&gBreakpoints, start, end);
      if (next < 0) next = gBreakpoints.count;
      for (uint32_t i = 0; i < size; ++i) {
        const uint32_t address = start + i;
        while (next < gBreakpoints.count && breakpoints[next].address < address) ++next;
        const bool breakpointhere = next < gBreakpoints.count && breakpoints[next].address == address &&
                                    (breakpoints[next].type & BPTYPE_INMEMORY);
        uint8_t& flag = flags[i];
        if ((flag & kPlanted) && copy[i] != kInt3) {
          corrupted = true;
          const Corruption answer = Reportcorruption(operation, address, copy[i], saved[i]);
          if (answer == Corruption::cancel) break;
          if (answer == Corruption::kept) flag &= ~kPlanted;
        }
        const Hittracechange change = Hittracebytechange(operation, flag, analysis ? analysis[i] : 0);
        uint8_t planted = flag & kPlanted;
        if (change.restore) {
          copy[i] = saved[i];
          planted = 0;
        }
        if (change.plant && !planted && !breakpointhere) {
          saved[i] = copy[i];
          copy[i] = kInt3;
          planted = kPlanted;
        }
        flag = static_cast<uint8_t>((change.flags & ~kPlanted) | planted);
      }
      const bool changed = !before || std::memcmp(before.data(), copy.data(), size) != 0;
      if (changed && Writememory(copy.data(), start, size, MEMMODE_RAW) != size) result = -1;
    }
  }
  if (result == 0) {
    std::memcpy(module->hittracemap + offset, flags.data(), size);
    std::memcpy(module->savedbytes + offset, saved.data(), size);
  } else if (!hadmaps) {
    Releasemaps(*module);
  }
  if (corrupted && running) Pauseaftercorruption();
  return result;
}

int Freehittrace(Module* module) {
  if (module == nullptr) return -1;
  if (module->hittracemap == nullptr) return 0;
  if (module->codesize > 0)
    Modifyhittrace(module->codebase, module->codebase + module->codesize, HITTRACE_REMOVESILENT);
  // An INT3 still planted in a module that is still there keeps its saved byte; a module that went takes its maps.
  uint8_t probe;
  if (Anyplanted(*module) && Readmemory(&probe, module->codebase, 1, MEMMODE_SILENT) == 1) return -1;
  Releasemaps(*module);
  return 0;
}
