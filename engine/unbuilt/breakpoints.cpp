// Declared services of breakpoints and the hit trace, not built yet. Each reports failure as its declaration says, so
// that callers take their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "base/range.h"
#include "engine/memory/awaited.h"
#include "engine/session/awaited.h"
#include "engine/events/awaited.h"
#include "engine/registers/debugregisters.h"
#include "karveth/modules.h"

Range Appliedmembreakpointpages() { return {}; }
// Without memory breakpoints there are no protections to lift or apply.
int Disablemembreakpoint() { return 0; }
int Activatemembreakpoint() { return 0; }
void Maskbreakpoints(uint8_t*, uint32_t, uint32_t) {}
void Deletebreakpoints(uint32_t, uint32_t, int) {}
int Modifyhittrace(uint32_t, uint32_t, int) { return -1; }
int Freehittrace(Module*) { return -1; }
void Forgetmembreakpoint() {}
void Clearpendingbreakpoints() {}
void Destroybreakpoint(Itemheader*) {}
void Restorependingbreakpoints(void) {}
int Addpendingbreakpoint(int, uint32_t, uint32_t) { return -1; }
int Setbreakpointext(uint32_t, uint32_t, uint8_t, uint32_t) { return -1; }
uint32_t Getbreakpointtypecount(uint32_t, uint32_t* passcount) {
  if (passcount) *passcount = 0;
  return BPTYPE_NONE;
}
int Setbreakpointpasscount(uint32_t, uint32_t) { return -1; }
int Tempbreakpoint(uint32_t, uint32_t) { return -1; }
int Liftbreakpoint(uint32_t) { return -1; }
int Handlehittrace(uint32_t) { return HITTRACE_NONE; }
Membreakpointstate Getmembreakpoint() { return {}; }
int Setmembreakpoint(uint32_t, uint32_t, uint32_t) { return -1; }
int Deletehardwarebreakpoint(int slot) {
  if (slot < 0 || slot >= HARDBP_SLOTS) return -1;
  gHardbp[slot] = {};
  return 0;
}
uint32_t Getnextbreakpoint(uint32_t, uint32_t* type, uint8_t* originalbyte) {
  if (type) *type = BPTYPE_NONE;
  if (originalbyte) *originalbyte = 0;
  return 0;
}
