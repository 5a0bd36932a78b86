#include "engine/events/sfxtrace.h"

#include "base/range.h"
#include "karveth/disasm.h"

namespace {

Range Originalcode(const Module& module) { return Range{module.codebase, module.headercodesize}; }

}  // namespace

bool Entryoutsideoriginalcode(const Module& module) {
  return module.entry != 0 && !Originalcode(module).contains(module.entry);
}

bool Usesavedsfxentry(const Module* module, bool userealentry) {
  return userealentry && module && module->realsfxentry != 0 && Originalcode(*module).contains(module->realsfxentry);
}

Sfxverdict Judgesfxexecution(const Module* module, uint32_t address, int commandclass, bool userealentry) {
  if (Usesavedsfxentry(module, userealentry))
    return address == module->realsfxentry ? Sfxverdict::learned : Sfxverdict::passon;
  const int kind = commandclass & CMDCLASS_MASK;
  if (kind == CMDCLASS_RET || kind == CMDCLASS_JMP) return Sfxverdict::passon;
  return Sfxverdict::possible;
}

bool Opensfxpage(Membreakpoint& breakpoint, Sfxpages& pages, uint32_t page, bool write) {
  if (page == breakpoint.writepage || (!write && page == breakpoint.readpage)) return false;
  (write ? breakpoint.writepage : breakpoint.readpage) = page;
  (write ? pages.lastwrite : pages.lastread) = page;
  return true;
}

bool Takeshownpair(Sfxpages& pages) {
  if (pages.lastread == pages.shownread && pages.lastwrite == pages.shownwrite) return false;
  pages.shownread = pages.lastread;
  pages.shownwrite = pages.lastwrite;
  return true;
}
