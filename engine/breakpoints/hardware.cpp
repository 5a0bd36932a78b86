// Hardware breakpoints: the four slots behind DR0..DR3, shared by every thread.
#include "engine/breakpoints/hardware.h"

#include "base/range.h"
#include "engine/breakpoints/effects.h"
#include "engine/registers/debugregisters.h"
#include "engine/session/session.h"
#include "engine/startup/startup.h"
#include "karveth/messages.h"
#include "karveth/session.h"

namespace {

constexpr uint32_t kPortmask = 0xFFFF;

bool Validsize(uint32_t size) { return size == 1 || size == 2 || size == 4; }

Range Slotrange(const Hardbpslot& slot) { return {slot.address, slot.size}; }

int Freeslot() {
  for (int j = 0; j < HARDBP_SLOTS; ++j)
    if (gHardbp[j].kind == HARDBPTYPE_FREE) return j;
  return -1;
}

// The slots apply to every thread: while the debuggee runs they are written at once, else at the next resume.
int Applyslots(const char* what) {
  if (gRunstatus != RUNSTATUS_RUNNING) return 0;
  return Rewritedebugregisters(what);
}

}  // namespace

int Sethardwarebreakpoint(uint32_t address, uint32_t size, uint32_t kind) {
  if (!gHardbpsupported || kind == HARDBPTYPE_FREE || kind > HARDBPTYPE_SKIP) return -1;
  if (kind == HARDBPTYPE_EXEC || Internalkind(kind)) size = 1;
  if (!Validsize(size)) return -1;
  if (kind == HARDBPTYPE_IO) address &= kPortmask;
  else if (address % size != 0) return -1;

  const Range wanted{address, size};
  bool widened = false;
  for (Hardbpslot& slot : gHardbp) {
    if (slot.kind != kind) continue;
    if (Slotrange(slot).contains(wanted)) return 0;
    if (wanted.contains(Slotrange(slot))) {
      slot.address = address;
      slot.size = size;
      widened = true;
    }
  }
  if (!widened) {
    int free = Freeslot();
    if (free < 0) {
      if (Internalkind(kind)) return -1;
      if (Hardbreakpoints(1) != 0) return -1;
      free = Freeslot();
      if (free < 0) {
        Error("There is no free slot for a new hardware breakpoint.");
        return -1;
      }
    }
    gHardbp[free] = {address, size, kind};
  }
  if (Internalkind(kind)) return 0;
  return Applyslots("Internal error: don't know how to set hardware breakpoint.");
}

int Deletehardwarebreakpoint(int slot) {
  if (!gHardbpsupported || slot < 0 || slot >= HARDBP_SLOTS) return -1;
  gHardbp[slot] = {};
  return Applyslots("Internal error: can't delete hardware breakpoint.");
}

int Deletehardwarebreakbyaddr(uint32_t address) {
  int freed = 0;
  for (int j = 0; j < HARDBP_SLOTS; ++j) {
    if (gHardbp[j].kind == HARDBPTYPE_FREE || !Slotrange(gHardbp[j]).contains(address)) continue;
    if (Deletehardwarebreakpoint(j) == 0) ++freed;
  }
  return freed;
}
