// The live side of self-extractor entry tracing; what its findings mean is in sfxrules.cpp.
#include "engine/events/sfxtrace.h"

#include <string>

#include "base/range.h"
#include "base/text.h"
#include "engine/breakpoints/memory.h"
#include "engine/events/eventtext.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "engine/userdata/userdata.h"
#include "karveth/analyser.h"
#include "karveth/cpu.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/run.h"
#include "karveth/session.h"

namespace {

Sfxpages gSfxpages;

void Closepages() {
  gMembreakpoint.readpage = 0;
  gMembreakpoint.writepage = 0;
}

// Whether each access is to fault again, so that every page the extractor touches is seen.
bool Closesafteraccess(const Module* module) {
  constexpr int kBytewise = 2, kBlockwise = 1;
  return gSfxtracemode == kBytewise || (gSfxtracemode == kBlockwise && Usesavedsfxentry(module, gSfxuserealentry));
}

void Showpages() {
  if (!Takeshownpair(gSfxpages)) return;
  std::string line = "Tracing SFX:";
  if (gSfxpages.lastread) line += Formatted(" read=%08X", gSfxpages.lastread).view();
  if (gSfxpages.lastwrite) line += Formatted(" write=%08X", gSfxpages.lastwrite).view();
  Infoline("%s", line.c_str());
}

void Endtracing(uint32_t entry) {
  Setmembreakpoint(MEMBP_REMOVE, 0, 0);
  Closepages();
  Module* module = Findmodule(entry);
  if (!module || module->base != gMainbase) return;
  // The extractor has unpacked the code now: what was kept of it is read again.
  Loaduserdata(module, 0, 0, 0);
  if (module->realsfxentry == 0 || !gSfxuserealentry) module->realsfxentry = entry;
  if (gAutoanalyse && !module->analysismap) Analysecode(module);
}

}  // namespace

bool Startsfxtracing(const Module& main, uint32_t threadid) {
  if (gSfxtracemode == 0 || main.headercodesize == 0 || !Entryoutsideoriginalcode(main)) return false;
  gSfxpages = {};
  Closepages();
  const bool saved = Usesavedsfxentry(&main, gSfxuserealentry);
  constexpr uint32_t kPage = MEMORY_PAGESIZE;
  const uint32_t start = saved ? main.realsfxentry & ~(kPage - 1) : main.codebase;
  const uint32_t size = saved ? kPage : main.headercodesize;
  if (Setmembreakpoint(MEMBP_INTERNAL | MEMBP_ACCESS | MEMBP_WRITE, start, size) != 0) return false;
  Setcpu(threadid, 0, 0, 0, CPUMODE_VIEWBYCOMMAND | CPUMODE_PUSHCODEPLACE);
  Eventtext(main.entry, "Starting SFX real entry tracing");
  return true;
}

int Onsfxexecution(uint32_t address, int commandclass) {
  switch (Judgesfxexecution(Findmodule(address), address, commandclass, gSfxuserealentry)) {
    case Sfxverdict::passon: return EVENTRESULT_REPEAT;
    case Sfxverdict::learned:
      Setcpu(0, address, 0, 0, CPUMODE_PAINTNOW | CPUMODE_FOLLOWCODE);
      Redrawdisassembler();
      Eventtext(address, "Learned entry point of SFX code");
      break;
    case Sfxverdict::possible: Eventtext(address, "Possible entry point of SFX code"); break;
  }
  Endtracing(address);
  Animate(RUNMODE_NONE);
  return EVENTRESULT_STOP;
}

bool Onsfxaccess(const Module* module, uint32_t page, bool write) {
  if (!Opensfxpage(gMembreakpoint, gSfxpages, page, write)) return false;
  Showpages();
  if (Closesafteraccess(module)) Closepages();
  return true;
}
