// INT3 breakpoints: the table, the kind bits, planting and restoring the INT3 byte in cooperation with the hit trace,
// and the masking of INT3s in copies of memory.
#include "engine/breakpoints/int3.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/range.h"
#include "base/text.h"
#include "codec/walk/codebytes.h"
#include "engine/breakpoints/effects.h"
#include "engine/registers/debugregisters.h"
#include "engine/session/runstate.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "engine/startup/startup.h"
#include "karveth/analysis.h"
#include "karveth/log.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/session.h"

namespace {

// Suppresses the questions and error boxes of Removebreakpointbyte while Deletebreakpoints asks for silence.
bool gSilentremoval;

constexpr uint32_t kUserstate = BPTYPE_ACTIVE | BPTYPE_DISABLED;
constexpr uint32_t k9xsystemarea = 0x80000000;

constexpr int kBreakpointnames[] = {NAMETYPE_BPCONDITION, NAMETYPE_BPEXPLANATION, NAMETYPE_BPLOG,
                                    NAMETYPE_BPCOMMANDS};

void Deletebreakpointnames(uint32_t address) {
  for (const int type : kBreakpointnames) Insertname(address, type, "");
}

bool Commandstart(uint8_t analysis) {
  const uint8_t kind = analysis & ANA_TYPEMASK;
  return kind == ANA_UNKNOWN || kind >= ANA_COMMAND;
}

// Asks before a breakpoint goes where the analysis sees no command start.
bool Confirmplace(uint32_t address) {
  const uint8_t* analysis = Finddecode(address, nullptr);
  if (analysis == nullptr || Commandstart(*analysis)) return true;
  const uint8_t kind = *analysis & ANA_TYPEMASK;
  const bool inside = kind == ANA_DATACONT || kind == ANA_CODECONT;
  Showincpu(address, inside ? CPUSHOW_CODE : CPUSHOW_SUSPECT);
  const char* text =
      inside ? "It looks like you are trying to set breakpoint in the middle of some command or data. If this is "
               "really the case, such breakpoint will not execute and may have disastrous influence on the debugged "
               "program. Do you really want to set breakpoint here?"
             : "It looks like you are trying to set breakpoint on the data. If this is really the case, such "
               "breakpoint will not execute and may have disastrous influence on the debugged program. Do you "
               "really want to set breakpoint here?";
  return Askuser("Suspicious breakpoint", text, ASK_QUESTION) == ANSWER_YES;
}

void Reportfailure(uint32_t address, const char* text) {
  Showincpu(address, CPUSHOW_SUSPECT);
  Addtolist(address, LOGHILITE_NORMAL, "%s", text);
  Error("%s", text);
}

bool Writebyte(uint32_t address, uint8_t byte) { return Writememory(&byte, address, 1, MEMMODE_SILENT) == 1; }

// A hit-trace point not yet reached wants an INT3 of its own where a breakpoint gives one up.
bool Unexecutedpoint(const uint8_t* flags) {
  return flags && (*flags & (HITTRACEBYTE_POINT | HITTRACEBYTE_EXECUTED)) == HITTRACEBYTE_POINT;
}

// Takes the breakpoint's INT3 out of memory, or hands it to the hit trace, which then owns it with the same byte.
bool Giveupint3(const Breakpoint& breakpoint) {
  uint8_t* saved = nullptr;
  uint8_t* flags = Findhittrace(breakpoint.address, &saved, nullptr);
  if (Unexecutedpoint(flags)) {
    *saved = breakpoint.originalbyte;
    *flags |= HITTRACEBYTE_INT3;
    return true;
  }
  return Writebyte(breakpoint.address, breakpoint.originalbyte);
}

void Deleterecord(uint32_t address) { Deletesorteddata(&gBreakpoints, address); }

// Brings the INT3 of the record in line with its type. 0 or -1; a failure to plant deletes the record.
int Applytype(Breakpoint& breakpoint, uint32_t request, uint8_t givenbyte) {
  const uint32_t address = breakpoint.address;
  uint8_t* saved = nullptr;
  uint8_t* flags = Findhittrace(address, &saved, nullptr);
  const bool tracesint3 = flags && (*flags & HITTRACEBYTE_INT3);
  if (breakpoint.type & BPTYPE_INMEMORY) {
    if (Wantsint3(breakpoint.type)) return 0;
    if (!Giveupint3(breakpoint)) {
      Reportfailure(address, "Unable to restore breakpoint");
      return -1;
    }
    breakpoint.type &= ~BPTYPE_INMEMORY;
    return 0;
  }
  if (request & BPTYPE_HAVEBYTE) {
    breakpoint.originalbyte = givenbyte;
    return 0;
  }
  if (tracesint3) {
    breakpoint.originalbyte = *saved;
  } else if (Readmemory(&breakpoint.originalbyte, address, 1, MEMMODE_SILENT) != 1) {
    Deleterecord(address);
    Showincpu(address, CPUSHOW_SUSPECT);
    Addtolist(address, LOGHILITE_NORMAL, "Unable to read memory of debugged process");
    Error("Unable to read memory of debugged process. Breakpoint at %08X is deleted.", address);
    return -1;
  }
  if (!Wantsint3(breakpoint.type)) return 0;
  if (tracesint3) {
    *flags &= ~HITTRACEBYTE_INT3;
  } else if (!Writebyte(address, kInt3)) {
    Deleterecord(address);
    Reportfailure(address, "Unable to set breakpoint");
    return -1;
  }
  breakpoint.type |= BPTYPE_INMEMORY;
  return 0;
}

// Every message about a changed INT3 says first what Karveth wrote where, then what the byte holds now.
std::string Int3text(uint32_t address, std::string_view now) {
  const Text wrote = Formatted("Karveth set byte at address %08X to %02X (code of command INT3, used as breakpoint). ",
                               address, kInt3);
  return std::string(wrote.view()).append(now);
}

}  // namespace

void Logcorruptedint3(uint32_t address, uint8_t inmemory, uint8_t original) {
  Showincpu(address, CPUSHOW_SUSPECT);
  Addtolist(address, LOGHILITE_NORMAL, "Corrupted breakpoint, in memory: %02X, old command: %02X", inmemory, original);
}

std::string Int3restoredtext(uint32_t address, uint8_t inmemory) {
  return Int3text(address, Formatted("Now this byte contains its original value %02X. Probably you are debugging "
                                     "self-modified code or set breakpoint on data.",
                                     inmemory));
}

std::string Int3changedtext(uint32_t address, uint8_t inmemory, uint8_t original) {
  return Int3text(address, Formatted("Now this byte contains %02X. Do you want to keep modified command? (If you "
                                     "answer 'No', old code %02X will be restored).",
                                     inmemory, original));
}

std::string Int3overwrittentext(uint32_t address, uint8_t inmemory, uint8_t original) {
  return Int3text(address, Formatted("Now this byte contains %02X. (Original code contained %02X). Probably you are "
                                     "debugging self-modified code or set breakpoint on data.",
                                     inmemory, original));
}

Breakpoint* Findbreakpoint(uint32_t address) {
  auto* breakpoint = static_cast<Breakpoint*>(Findsorteddata(&gBreakpoints, address));
  return breakpoint && breakpoint->address == address ? breakpoint : nullptr;
}

uint32_t Requestedtype(uint32_t type, uint32_t request) {
  constexpr uint32_t kReplaced = BPTYPE_ACTIVE | BPTYPE_DISABLED | BPTYPE_ONCE | BPTYPE_TEMPORARY;
  if (request & BPTYPE_ACTIVE) return (type & ~kReplaced) | BPTYPE_ACTIVE;
  if (request & BPTYPE_DISABLED) return (type & ~kReplaced) | BPTYPE_DISABLED;
  return type | (request & (BPTYPE_ENDANIM | BPTYPE_ONCE | BPTYPE_TEMPORARY));
}

int Setbreakpointext(uint32_t address, uint32_t type, uint8_t originalbyte, uint32_t passcount) {
  gSilentremoval = false;
  if (!Confirmplace(address)) return -1;
  Breakpoint* breakpoint = Findbreakpoint(address);
  const bool existed = breakpoint != nullptr;
  if (breakpoint == nullptr) {
    const Breakpoint fresh{address, 1, 0, kInt3, passcount};
    breakpoint = static_cast<Breakpoint*>(Addsorteddata(&gBreakpoints, &fresh));
    if (breakpoint == nullptr) return -1;
  }
  const uint32_t before = breakpoint->type & ~uint32_t(BPTYPE_INMEMORY);
  breakpoint->type = Requestedtype(breakpoint->type, type);
  int result;
  {
    const Heldcode held;
    result = Applytype(*breakpoint, type, originalbyte);
  }
  if (result == 0) {
    const bool user = breakpoint->type & kUserstate;
    if (!(user && (type & BPTYPE_KEEPNAMES))) Deletebreakpointnames(address);
    if (type & BPTYPE_PASSCOUNT) breakpoint->passcount = passcount;
  }
  // Putting back an INT3 that a step lifted changes nothing that a window shows: no broadcast at every pass.
  const bool quietrequest =
      (type & BPTYPE_NOREDRAW) && (type & BPTYPE_KEEPNAMES) && !(type & BPTYPE_PASSCOUNT);
  const bool rearmed =
      result == 0 && existed && quietrequest && (breakpoint->type & ~uint32_t(BPTYPE_INMEMORY)) == before;
  if (!rearmed) Breakpointschanged(!(type & BPTYPE_NOREDRAW));
  return result;
}

int Setbreakpoint(uint32_t address, uint32_t type, uint8_t originalbyte) {
  return Setbreakpointext(address, type, originalbyte, 0);
}

int Removebreakpointbyte(Breakpoint* breakpoint) {
  if (breakpoint == nullptr) return -1;
  if (!(breakpoint->type & BPTYPE_INMEMORY)) return 0;
  const uint32_t address = breakpoint->address;
  const uint8_t original = breakpoint->originalbyte;
  uint8_t inmemory = kInt3;
  const bool readable = Readmemory(&inmemory, address, 1, MEMMODE_SILENT) == 1;
  if (!readable && gSilentremoval) return -1;
  if (inmemory != kInt3) {
    if (gSilentremoval) return -1;
    Logcorruptedint3(address, inmemory, original);
    bool keep = true;
    if (inmemory == original) {
      Askuser("Breakpoint corrupted!", Int3restoredtext(address, inmemory).c_str(), ASK_NOTICE);
    } else {
      const std::string question = Int3changedtext(address, inmemory, original);
      keep = Askuser("Breakpoint corrupted!", question.c_str(), ASK_WARNING) == ANSWER_YES;
    }
    // The byte left in memory is no INT3 of ours any more: the next arming reads it anew.
    if (keep) {
      breakpoint->type &= ~BPTYPE_INMEMORY;
      return 0;
    }
  }
  if (!Giveupint3(*breakpoint)) {
    if (!gSilentremoval) Reportfailure(address, "Unable to restore breakpoint");
    return -1;
  }
  breakpoint->type &= ~BPTYPE_INMEMORY;
  return 0;
}

void Destroybreakpoint(Itemheader* item) {
  auto* breakpoint = reinterpret_cast<Breakpoint*>(item);
  Deletebreakpointnames(breakpoint->address);
  Removebreakpointbyte(breakpoint);
}

void Deletebreakpoints(uint32_t start, uint32_t end, int silent) {
  if (start >= end) return;
  gSilentremoval = silent != 0;
  if (Findsorteddatarange(&gBreakpoints, start, end)) {
    const Heldcode held;
    Deletesorteddatarange(&gBreakpoints, start, end);
  }
  gSilentremoval = false;
  Breakpointschanged(true);
}

uint32_t Getbreakpointtypecount(uint32_t address, uint32_t* passcount) {
  const Breakpoint* breakpoint = Findbreakpoint(address);
  if (passcount) *passcount = breakpoint ? breakpoint->passcount : 0;
  return breakpoint ? breakpoint->type : uint32_t{BPTYPE_NONE};
}

uint32_t Getbreakpointtype(uint32_t address) { return Getbreakpointtypecount(address, nullptr); }

uint32_t Getnextbreakpoint(uint32_t address, uint32_t* type, uint8_t* originalbyte) {
  const int index = Findsorteddataindex(&gBreakpoints, address, 0xFFFFFFFF);
  if (index < 0) {
    if (type) *type = BPTYPE_NONE;
    return 0;
  }
  const auto& breakpoint = reinterpret_cast<const Breakpoint*>(gBreakpoints.items)[index];
  if (type) *type = breakpoint.type;
  if (originalbyte) *originalbyte = breakpoint.originalbyte;
  return breakpoint.address;
}

int Getactivebreakpoint(uint32_t address) {
  const Breakpoint* breakpoint = Findbreakpoint(address);
  if (breakpoint == nullptr || !(breakpoint->type & BPTYPE_ACTIVE)) return 0;
  const uint8_t* flags = Findhittrace(address, nullptr, nullptr);
  return BPTYPE_ACTIVE | (flags && (*flags & HITTRACEBYTE_RTMARK) ? BPTYPE_RUNTRACEMARK : 0);
}

int Setbreakpointpasscount(uint32_t address, uint32_t passcount) {
  Breakpoint* breakpoint = Findbreakpoint(address);
  if (breakpoint == nullptr) return -1;
  breakpoint->passcount = passcount;
  return 0;
}

int Liftbreakpoint(uint32_t address) {
  uint8_t* saved = nullptr;
  if (uint8_t* flags = Findhittrace(address, &saved, nullptr); flags && (*flags & HITTRACEBYTE_INT3)) {
    // The flag stays while the INT3 does, so that a later re-arm never takes 0xCC for the original byte.
    if (!Writebyte(address, *saved)) return -1;
    *flags &= ~HITTRACEBYTE_INT3;
    return 0;
  }
  gSilentremoval = false;
  Breakpoint* breakpoint = Findbreakpoint(address);
  return breakpoint ? Removebreakpointbyte(breakpoint) : -1;
}

int Tempbreakpoint(uint32_t address, uint32_t type) {
  if (gHardbpsupported) {
    uint32_t kind = HARDBPTYPE_FREE;
    if (type == BPTYPE_STEPSTOP && gHardwarestep) kind = HARDBPTYPE_STEP;
    if (type == BPTYPE_RUNTOSTOP) kind = HARDBPTYPE_RUNTO;
    if (type == BPTYPE_SKIPSTOP) kind = HARDBPTYPE_SKIP;
    if (kind != HARDBPTYPE_FREE && Sethardwarebreakpoint(address, 1, kind) == 0) {
      gBypass &= ~BYPASS_HARDWARE;
      return 0;
    }
  }
  return Setbreakpointext(address, type, 0, 0);
}

void Maskbreakpoints(uint8_t* copy, uint32_t address, uint32_t size) {
  if (copy == nullptr || size == 0) return;
  const Range wanted{address, size};
  // The hit trace's INT3s, module by module; a stretch outside every module moves on by pages.
  for (uint64_t place = address; place < wanted.end();) {
    const Module* module = Findmodule(static_cast<uint32_t>(place));
    if (module == nullptr) {
      place = (place / MEMORY_PAGESIZE + 1) * MEMORY_PAGESIZE;
      continue;
    }
    if (module->hittracemap && module->savedbytes) {
      const Range code = wanted.intersection({module->codebase, module->codesize});
      for (uint64_t at = code.base; at < code.end(); ++at) {
        const uint32_t offset = static_cast<uint32_t>(at - module->codebase);
        if (module->hittracemap[offset] & HITTRACEBYTE_INT3) copy[at - address] = module->savedbytes[offset];
      }
    }
    place = std::max<uint64_t>(place + 1, uint64_t{module->base} + module->size);
  }
  // The breakpoints of the range, entered by binary search.
  const int first = Findsorteddataindex(&gBreakpoints, address, static_cast<uint32_t>(std::min<uint64_t>(
                                                                    wanted.end(), 0xFFFFFFFF)));
  if (first < 0) return;
  const auto* breakpoints = reinterpret_cast<const Breakpoint*>(gBreakpoints.items);
  for (int i = first; i < gBreakpoints.count && wanted.contains(breakpoints[i].address); ++i)
    if (breakpoints[i].type & BPTYPE_INMEMORY) copy[breakpoints[i].address - address] = breakpoints[i].originalbyte;
}

int Isbreakableaddress(uint32_t address) {
  return address != 0 && (gPlatform != PLATFORM_WIN9X || address < k9xsystemarea);
}

int Protectiontext(uint32_t protection, char* text) {
  if (text == nullptr) return 0;
  const char* name = nullptr;
  switch (protection & 0xFF) {
    case 0x01: name = "NOACCESS"; break;
    case 0x02: name = "R"; break;
    case 0x04: name = "RW"; break;
    case 0x08: name = "RWCopy"; break;
    case 0x10: name = "E"; break;
    case 0x20: name = "RE"; break;
    case 0x40: name = "RWE"; break;
    case 0x80: name = "RWECopy"; break;
  }
  if (name) return std::snprintf(text, TEXTLEN, "%s", name);
  return std::snprintf(text, TEXTLEN, "%04X", protection & 0xFF);
}
