// What enginecheck has of the parts of the program that it does not carry: each does nothing and finds nothing.
#include "analysis/callpairs/callpairs.h"
#include "analysis/callstack/callstack.h"
#include "analysis/debuginfo/debuginfo.h"
#include "analysis/debuginfo/scopes.h"
#include "analysis/references/refkeys.h"
#include "base/range.h"
#include "codec/codenames/codenames.h"
#include "codec/known/database.h"
#include "codec/known/known.h"
#include "engine/breakpoints/breakpoints.h"
#include "engine/breakpoints/hittrace.h"
#include "engine/breakpoints/int3.h"
#include "engine/breakpoints/memory.h"
#include "engine/calldll/calldll.h"
#include "engine/mainloop/events.h"
#include "engine/mainloop/mainloop.h"
#include "engine/opening/opening.h"
#include "engine/runcontrol/runcontrol.h"
#include "engine/runtrace/profile.h"
#include "engine/session/session.h"
#include "engine/userdata/userdata.h"
#include "karveth/breakpoints.h"
#include "karveth/callstack.h"
#include "karveth/cpu.h"
#include "karveth/debuginfo.h"
#include "karveth/dump.h"
#include "karveth/known.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/patches.h"
#include "karveth/platform.h"
#include "karveth/run.h"
#include "karveth/runtrace.h"
#include "karveth/search.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"
#include "karveth/threads.h"
#include "karveth/userdata.h"
#include "views/cpu/cpu.h"
#include "views/dump/history.h"
#include "views/watches/watchlist.h"

// Breakpoints and the hit trace.
Range Appliedmembreakpointpages() { return {}; }
// The answer is -1, not 0, so a caller that tests for zero takes its other path.
int Disablemembreakpoint() { return -1; }
int Activatemembreakpoint() { return -1; }
// The buffer stays exactly as the caller filled it, so whatever breakpoint bytes it holds remain
// visible to the code that reads it next.
void Maskbreakpoints(uint8_t*, uint32_t, uint32_t) {}
void Deletebreakpoints(uint32_t, uint32_t, int) {}
int Modifyhittrace(uint32_t, uint32_t, int) { return -1; }
int Freehittrace(Module*) { return -1; }
void Forgetmembreakpoint() {}
void Clearpendingbreakpoints() {}
// Frees nothing that the item points to.
void Destroybreakpoint(Itemheader*) {}

// The main loop, run control and the plug-ins.
DEBUG_EVENT gDebugevent;
// Starts at 0, as a global without an initialiser does, and no function here changes it.
int gMembpchanged;
void Setstatus(int status) { gRunstatus = status; }
int Callpluginpaused(int, int, struct Registers*, DEBUG_EVENT*) { return 0; }
void Callpluginreset() {}

// The analysis, the debug information and the user data.
HANDLE gSymprocess;
// Returns 0 although no table is made, so a caller that takes 0 for success goes on with
// gLinetable as it was.
int Createlinetable() { return 0; }
void Clearcallstackcaches() {}
void Freedebugscopes() {}
void Deletelinerange(uint32_t, uint32_t) {}
void Deletedebuginfo(Module*) {}
int Deletecallpairs(uint32_t, uint32_t) { return 0; }
int Readdebuginfo(Module*, uint32_t, const char*) { return -1; }
// Reads no file and leaves the module record untouched, as Readdebuginfo above does.
int Loaduserdata(Module*, uint32_t, uint32_t, int) { return -1; }
int Saveuserdata(Module*) { return -1; }
// Any two items come out equal, whatever the sort column, so this gives no order and cannot tell
// two items apart.
int Comparereferences(const Itemheader*, const Itemheader*, int) { return 0; }
int Comparesourcefiles(const Itemheader*, const Itemheader*, int) { return 0; }
int Discardknowndata(void) { return 0; }
void Loadknownresource(void) {}
void Loadfunctiondescriptions(const char*, const char*) {}
// Null for every code and number, so the result has to be tested before it is used as text.
const char* Findcodename(int, uint32_t) { return nullptr; }

// The windows.
int gWatchesdirty;
void Updatecpubackup(Memoryblock*) {}
// Returns 0 without using the addresses, so a result of 0 does not show that a window has moved.
int Setcpu(uint32_t, uint32_t, uint32_t, uint32_t, int) { return 0; }
void Lockcpustack(int) {}
void Clearcpuhistory() {}
void Cleardumphistory() {}
void Closecalldlldialog() {}
void Deleteruntrace() {}
void Clearprofile() {}
int Compareprofileitems(const Itemheader*, const Itemheader*, int) { return 0; }
