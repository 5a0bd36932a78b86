// What enginecheck has of the parts of the program that it does not carry: each does nothing and finds nothing.
#include "engine/memory/awaited.h"
#include "engine/modules/awaited.h"
#include "engine/session/awaited.h"
#include "karveth/callstack.h"
#include "karveth/codenames.h"
#include "karveth/known.h"
#include "karveth/session.h"
#include "karveth/threads.h"

// Breakpoints and the hit trace.
Range Appliedmembreakpointpages() { return {}; }
int Disablemembreakpoint() { return -1; }
int Activatemembreakpoint() { return -1; }
void Maskbreakpoints(uint8_t*, uint32_t, uint32_t) {}
void Deletebreakpoints(uint32_t, uint32_t, int) {}
int Modifyhittrace(uint32_t, uint32_t, int) { return -1; }
int Freehittrace(Module*) { return -1; }
void Forgetmembreakpoint() {}
void Clearpendingbreakpoints() {}
void Destroybreakpoint(Itemheader*) {}

// The main loop, run control and the plug-ins.
DEBUG_EVENT gDebugevent;
void Setstatus(int status) { gRunstatus = status; }
int Callpluginpaused(int, int, struct Registers*, DEBUG_EVENT*) { return 0; }
void Callpluginreset() {}

// The analysis, the debug information and the user data.
HANDLE gSymprocess;
int Createlinetable() { return 0; }
void Clearcallstackcaches() {}
void Freedebugscopes() {}
void Deletelinerange(uint32_t, uint32_t) {}
void Deletedebuginfo(Module*) {}
int Deletecallpairs(uint32_t, uint32_t) { return 0; }
int Readdebuginfo(Module*, uint32_t, const char*) { return -1; }
int Loaduserdata(Module*, uint32_t, uint32_t, int) { return -1; }
int Saveuserdata(Module*) { return -1; }
int Comparereferences(const Itemheader*, const Itemheader*, int) { return 0; }
int Comparesourcefiles(const Itemheader*, const Itemheader*, int) { return 0; }
int Discardknowndata(void) { return 0; }
void Loadknownresource(void) {}
void Loadfunctiondescriptions(const char*, const char*) {}
const char* Findcodename(int, uint32_t) { return nullptr; }

// The windows.
int gWatchesdirty;
void Updatecpubackup(Memoryblock*) {}
int Setcpu(uint32_t, uint32_t, uint32_t, uint32_t, int) { return 0; }
void Lockcpustack(int) {}
void Clearcpuhistory() {}
void Cleardumphistory() {}
void Closecalldlldialog() {}
void Deleteruntrace() {}
void Clearprofile() {}
int Compareprofileitems(const Itemheader*, const Itemheader*, int) { return 0; }
