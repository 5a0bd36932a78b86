// Services of other parts that the debug-event handler, run control and the openers rely on, declared here until
// their owners declare them. Until they are built, engine/unbuilt holds stand-ins that find nothing and do nothing.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/range.h"
#include "engine/memory/awaited.h"
#include "karveth/modules.h"
#include "karveth/platform.h"
#include "karveth/threads.h"

// INT3 breakpoints: the type bits of a record and the requests of Setbreakpointext.
enum Bptype : uint32_t {
  BPTYPE_NONE = 0x8,  // what the look-ups return where no breakpoint is
  BPTYPE_ENDANIM = 0x80,
  BPTYPE_INMEMORY = 0x100,
  BPTYPE_ACTIVE = 0x200,
  BPTYPE_DISABLED = 0x400,
  BPTYPE_ONCE = 0x800,
  BPTYPE_TEMPORARY = 0x1000,
  BPTYPE_HAVEBYTE = 0x2000,
  BPTYPE_KEEPNAMES = 0x4000,
  BPTYPE_NOREDRAW = 0x8000,
  BPTYPE_RUNTRACEMARK = 0x10000,
  BPTYPE_PASSCOUNT = 0x20000,
  BPTYPE_STEPSTOP = 0x4800,   // one-shot stop that ends a step
  BPTYPE_RUNTOSTOP = 0x4880,  // one-shot stop that also ends the run mode
  BPTYPE_SKIPSTOP = 0x5000,   // temporary stop deleted when hit, execution goes on
};

int Setbreakpointext(uint32_t address, uint32_t type, uint8_t originalbyte, uint32_t passcount);
uint32_t Getbreakpointtypecount(uint32_t address, uint32_t* passcount);
// Stores a new pass count in the breakpoint record at the address; -1 when there is none.
int Setbreakpointpasscount(uint32_t address, uint32_t passcount);
int Tempbreakpoint(uint32_t address, uint32_t type);
int Liftbreakpoint(uint32_t address);

// The queue of breakpoints to put back after the next event, and the hit trace.
enum Pendingkind { PENDINGKIND_REARM = 1, PENDINGKIND_STOPAT = 2 };
int Addpendingbreakpoint(int kind, uint32_t address, uint32_t type);
// 0 no hit-trace INT3 at the address, 1 a hit-trace point was restored, 2 a run-trace mark.
enum { HITTRACE_NONE = 0, HITTRACE_POINT = 1, HITTRACE_RUNTRACEMARK = 2 };
int Handlehittrace(uint32_t address);

// The memory breakpoint.
struct Membreakpointstate {
  bool applied;
  bool internal;  // SFX entry tracing is in progress
  uint32_t start;
  uint32_t size;  // 0: none
  uint32_t firstpage;
  uint32_t endpage;
};
Membreakpointstate Getmembreakpoint();
int Setmembreakpoint(uint32_t type, uint32_t address, uint32_t size);

// Hardware breakpoint slots are in engine/registers/debugregisters.h; these free one.
int Deletehardwarebreakpoint(int slot);

// Declared as the frame's stand-ins declare them (Setcpu and CPUMODE_ are in engine/memory/awaited.h).
KARVETH_BEGIN
void Restorependingbreakpoints(void);
void Addtoruntrace(Registers* registers, int skipped);
void Addruntracemessage(const char* text);
void Redrawdisassembler(void);
void Validatecpupanes(void);
void Updatewindowlist(void);
void Updatehandlelist(void);
HWND Createmodulewindow(void);
KARVETH_END
enum : int32_t { CPUMODE_CENTRE = 0x4 };
void Closecalldlldialog();

// The import libraries and the call-argument decoder.
void Processimplibs();
// 1 when `address` holds a return address that follows a CALL; its address and destination are given back.
int Isretaddr(uint32_t address, uint32_t* calladdress, uint32_t* destination);

// The run trace's file, open while it is written.
extern FILE* gRuntracefile;

// The loader program that runs a debugged DLL.
struct Loaderfacts {
  bool readable;
  uint32_t dllentry;
  uint32_t pauseaddress;
  uint32_t readyaddress;
  uint32_t dllbase;
  uint32_t errortext;  // address of the error text in the loader, 0 none
};
Loaderfacts Readloaderblock();
// Nonzero when the loader's pause after a call is to be passed over.
int Updatecalldllresult();
