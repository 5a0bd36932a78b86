// Tracing the real entry behind a self-extracting main module. From the module's entry the original code range is
// watched by the internal memory breakpoint; the pages the extractor reads or writes are opened as it goes, and the
// first command executed in the range is taken as the real entry.
#pragma once

#include <cstdint>

#include "karveth/breakpoints.h"
#include "karveth/modules.h"

// The pages the extractor read and wrote last, and the pair last shown on the information line; 0 for none.
struct Sfxpages {
  uint32_t lastread;
  uint32_t lastwrite;
  uint32_t shownread;
  uint32_t shownwrite;
};

// Whether the module's entry lies outside its code range as the header gave it, so that tracing applies.
bool Entryoutsideoriginalcode(const Module& module);
// Whether the real entry saved from an earlier run is to be used: the option is on and the entry lies in the
// module's original code range.
bool Usesavedsfxentry(const Module* module, bool userealentry);

enum class Sfxverdict {
  passon,     // not yet the entry: the command runs on
  learned,    // the saved entry was reached
  possible,   // a command that is no jump or return ran in the code: perhaps the entry
};
// What an execution in the watched range at `address`, of a command of `commandclass`, means.
Sfxverdict Judgesfxexecution(const Module* module, uint32_t address, int commandclass, bool userealentry);

// Opens the operand's page of the memory breakpoint for a read or a write, and remembers it as the last. Returns
// false when the access needs nothing: it falls on the open write page, or is a read of the open read page.
bool Opensfxpage(Membreakpoint& breakpoint, Sfxpages& pages, uint32_t page, bool write);
// Whether the pair of last pages differs from the one shown, which it then becomes.
bool Takeshownpair(Sfxpages& pages);

// The handler's side, over the live debuggee.
// At the main module's entry: starts tracing when the options ask for it and the entry lies outside the original
// code, and says so. True when tracing started; the entry's stop then runs on.
bool Startsfxtracing(const Module& main, uint32_t threadid);
// A command at `address`, of `commandclass`, executed in the watched range. Returns an Eventresult: the run goes on
// until the entry is found, which stops it and ends the tracing.
int Onsfxexecution(uint32_t address, int commandclass);
// An operand of a command in `module` (the extractor's) touched the watched range at `page`. Returns true when the
// page was opened for it (the command then runs on), false when the page was open already.
bool Onsfxaccess(const Module* module, uint32_t page, bool write);
