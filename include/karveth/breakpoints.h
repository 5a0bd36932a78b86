// Breakpoints of every kind and the hit trace: INT3 breakpoints in the breakpoint table, the one memory breakpoint
// made of page protections, the four hardware breakpoint slots, the INT3s that run control lifted for one command,
// and the per-module hit-trace maps.
//
// A byte of the debuggee never holds two INT3 claims: a breakpoint and the hit trace hand an INT3 over to each other,
// and Readmemory in its user mode shows the original byte under each of them.
#pragma once

#include "karveth/modules.h"
#include "karveth/platform.h"
#include "karveth/sorteddata.h"

KARVETH_BEGIN

// Bits of Breakpoint.type, and the requests that only the type argument of Setbreakpointext carries.
typedef enum Bptype {
  BPTYPE_NONE = 0x8,        // what the look-ups return where no breakpoint is
  BPTYPE_ENDANIM = 0x80,    // a hit also ends the run mode
  BPTYPE_INMEMORY = 0x100,  // the INT3 byte is currently written in the debuggee
  BPTYPE_ACTIVE = 0x200,    // permanent user breakpoint, active
  BPTYPE_DISABLED = 0x400,  // permanent user breakpoint, disabled (no INT3)
  BPTYPE_ONCE = 0x800,      // one-shot stop, deleted at its first hit (step and run-to stops)
  BPTYPE_TEMPORARY = 0x1000,  // temporary stop deleted when hit; execution goes on (skip stops)
  // Requests.
  BPTYPE_HAVEBYTE = 0x2000,   // the original byte is the argument; no memory is read and no INT3 written
  BPTYPE_KEEPNAMES = 0x4000,  // keep the condition, explanation, log and command names of a user breakpoint
  BPTYPE_NOREDRAW = 0x8000,   // do not repaint the Breakpoints window
  BPTYPE_RUNTRACEMARK = 0x10000,  // Getactivebreakpoint: the hit-trace byte carries the run-trace mark
  BPTYPE_PASSCOUNT = 0x20000,     // store the pass-count argument
  // Requests in use.
  BPTYPE_TOGGLE = 0x20200,    // set active, pass count 0
  BPTYPE_SETKEEP = 0x24200,   // set active keeping the names, with the pass count
  BPTYPE_ENABLE = 0x4200,
  BPTYPE_DISABLE = 0x4400,
  BPTYPE_STEPSTOP = 0x4800,   // one-shot stop that ends a step
  BPTYPE_RUNTOSTOP = 0x4880,  // one-shot stop that also ends the run mode
  BPTYPE_SKIPSTOP = 0x5000,   // temporary stop deleted when hit, execution goes on
  BPTYPE_RESTOREDISABLED = 0x6400,  // a disabled breakpoint with its saved byte, from a user-data file
} Bptype;

// An INT3 breakpoint, an item of gBreakpoints. Its condition, explanation, log expression and command lines are
// names at its address in the name table.
typedef struct Breakpoint {
  uint32_t address;      // the item key
  uint32_t size;         // always 1
  uint32_t type;         // Bptype bits
  uint8_t originalbyte;  // the command byte under the INT3; 0xCC until read
  uint32_t passcount;    // hits still to let pass before pausing; 0 pauses at once
} Breakpoint;
KARVETH_ASSERT_SIZE(Breakpoint, 17);

// Creates or changes the breakpoint at the address: 0, or -1 when refused or when memory could not be read or
// written (a new record is then deleted and the failure reported).
KARVETH_API int Setbreakpointext(uint32_t address, uint32_t type, uint8_t originalbyte, uint32_t passcount);
// Setbreakpointext with pass count 0.
KARVETH_API int Setbreakpoint(uint32_t address, uint32_t type, uint8_t originalbyte);
// Deletes every breakpoint in [start, end) through the table's destroy callback; with `silent` a corrupted INT3 is
// not asked about.
KARVETH_API void Deletebreakpoints(uint32_t start, uint32_t end, int silent);
// The type word of the breakpoint at the address, BPTYPE_NONE when there is none.
KARVETH_API uint32_t Getbreakpointtype(uint32_t address);
// As Getbreakpointtype, also giving the pass count (0 without a breakpoint); `passcount` may be NULL.
KARVETH_API uint32_t Getbreakpointtypecount(uint32_t address, uint32_t* passcount);
// The address of the first breakpoint at or above the address with its type and original byte (either may be NULL);
// 0 and type BPTYPE_NONE when there is none.
KARVETH_API uint32_t Getnextbreakpoint(uint32_t address, uint32_t* type, uint8_t* originalbyte);
// BPTYPE_ACTIVE when an active user breakpoint is at the address, plus BPTYPE_RUNTRACEMARK when its hit-trace byte
// carries the run-trace mark; 0 otherwise.
KARVETH_API int Getactivebreakpoint(uint32_t address);
// Plants a step (BPTYPE_STEPSTOP), run-to (BPTYPE_RUNTOSTOP) or skip (BPTYPE_SKIPSTOP) stop, in a hardware slot when
// one is free and allowed, else as an INT3. 0 or -1.
KARVETH_API int Tempbreakpoint(uint32_t address, uint32_t type);
// Nonzero when a breakpoint may be placed at the address: not 0, and on the 9x platform below 0x80000000.
KARVETH_API int Isbreakableaddress(uint32_t address);
// The key-driven front end (F2 toggles, Shift+F2 asks a condition, Shift+F4 the logging dialog, key -1 the window
// procedure dialog), with its dialogs at the screen point (x, y), or at the default place for (-1, -1). 0 or -1.
KARVETH_API int Manualbreakpointxy(uint32_t address, int key, int shift, int nameflags, int font, int x, int y);
KARVETH_API int Manualbreakpoint(uint32_t address, int key, int shift, int nameflags, int font);
// The text of a page protection ("NOACCESS", "R", "RW", "RWCopy", "E", "RE", "RWE", "RWECopy" or "%04X"); its length.
KARVETH_API int Protectiontext(uint32_t protection, char* text);

// The memory breakpoint: one byte range watched by page protections while the debuggee runs.
enum {
  MEMBP_REMOVE = 0,
  MEMBP_ACCESS = 1,  // 1 or 3
  MEMBP_WRITE = 2,
  MEMBP_KINDMASK = 3,
  MEMBP_INTERNAL = 0x1000,  // the entry tracing of a self-extracting program
  MEMBP_MAXREGIONS = 256,
};
typedef struct Membreakpoint {
  int32_t applied;   // the protections are in force
  int32_t internal;  // self-extractor entry tracing is in progress
  uint32_t start;    // first watched byte
  uint32_t size;     // watched bytes; 0: no memory breakpoint
  uint32_t firstpage;  // start rounded down to a page
  uint32_t endpage;    // (start + size) rounded up to a page, exclusive
  uint32_t newprotection;  // PAGE_NOACCESS or PAGE_EXECUTE_READ, with PAGE_GUARD on a guarded block
  uint32_t writepage;      // entry tracing: the page left as it is while it is written
  uint32_t readpage;       // entry tracing: the page made read-only while it is read
  uint32_t oldprotections[MEMBP_MAXREGIONS];  // of each region before it was changed
  uint32_t newprotections[MEMBP_MAXREGIONS];  // given to each region
  uint32_t regionsizes[MEMBP_MAXREGIONS];
  int32_t regioncount;
} Membreakpoint;
KARVETH_ASSERT_SIZE(Membreakpoint, 3112);

// Sets (MEMBP_ACCESS, MEMBP_WRITE, optionally with MEMBP_INTERNAL) or removes (MEMBP_REMOVE, size 0) the memory
// breakpoint; it is applied at once while the debuggee runs, else at the next resume. 0 or -1.
KARVETH_API int Setmembreakpoint(uint32_t type, uint32_t address, uint32_t size);

// The hardware breakpoint slots: slot j drives DRj of every thread.
typedef enum Hardbptype {
  HARDBPTYPE_FREE = 0,
  HARDBPTYPE_EXEC = 1,    // on execution; the size is 1
  HARDBPTYPE_ACCESS = 2,  // on data read or write
  HARDBPTYPE_WRITE = 3,   // on data write
  HARDBPTYPE_IO = 4,      // on port I/O; the address is cut to 16 bits
  HARDBPTYPE_STEP = 5,    // run control's one-shot stops
  HARDBPTYPE_RUNTO = 6,
  HARDBPTYPE_SKIP = 7,
} Hardbptype;
typedef struct Hardbpslot {
  uint32_t address;
  uint32_t size;  // 1, 2 or 4
  uint32_t kind;  // Hardbptype
} Hardbpslot;
KARVETH_ASSERT_SIZE(Hardbpslot, 12);
enum { HARDBP_SLOTS = 4 };

// Sets a hardware breakpoint, widening a slot of the same kind that the new range covers; with no slot free the user
// may free one (never for run control's kinds). 0 or -1.
KARVETH_API int Sethardwarebreakpoint(uint32_t address, uint32_t size, uint32_t kind);
// Frees slot 0..3. 0 or -1.
KARVETH_API int Deletehardwarebreakpoint(int slot);
// Frees every slot whose range contains the address; the number freed.
KARVETH_API int Deletehardwarebreakbyaddr(uint32_t address);
// The "Hardware breakpoints" dialog; with `needfree` it asks the user to delete one. 0 OK (or a slot freed), -1
// cancelled or without debug registers.
KARVETH_API int Hardbreakpoints(int needfree);

// The hit trace: bits of a module's hit-trace map, one byte per byte of its code section.
typedef enum Hittracebyte {
  HITTRACEBYTE_EXECUTED = 0x01,  // the command was reached
  HITTRACEBYTE_INT3 = 0x02,      // the hit trace planted an INT3 here; the original byte is in the saved-byte map
  HITTRACEBYTE_SKIP = 0x20,      // the run trace does not record this command
  HITTRACEBYTE_RTMARK = 0x40,    // a hit records a run-trace step and execution goes on
  HITTRACEBYTE_POINT = 0x80,     // hit-trace point
} Hittracebyte;

// Operations of Modifyhittrace.
typedef enum Hittraceop {
  HITTRACE_ADDCOMMANDS = 1,   // every recognised command start
  HITTRACE_ADDANALYSED = 2,   // the commands of procedures
  HITTRACE_REARM = 3,         // the points already executed
  HITTRACE_REMOVE = 4,
  HITTRACE_REMOVESILENT = 5,
  HITTRACE_CHECK = 6,         // only look for corrupted INT3s
  HITTRACE_MARKCOMMANDS = 7,  // run-trace marks on every command
  HITTRACE_MARKBRANCHES = 8,  // run-trace marks on procedure ends and jump or call destinations
  HITTRACE_MARKENTRIES = 9,   // run-trace marks on procedure entries
  HITTRACE_CLEARMARKS = 10,
  HITTRACE_SKIPRANGE = 11,    // the run trace passes over the range
} Hittraceop;

// What Handlehittrace found at an INT3.
enum {
  HITTRACE_NONE = 0,           // no hit-trace INT3
  HITTRACE_POINT = 1,          // a hit-trace point, now restored
  HITTRACE_RUNTRACEMARK = 2,   // a run-trace mark; its INT3 stays
};

// The hit-trace byte of the address, NULL outside a code section with maps. `savedbyte` gets the same place in the
// saved-byte map, `bytesleft` the bytes up to the end of the code section; either may be NULL.
KARVETH_API uint8_t* Findhittrace(uint32_t address, uint8_t** savedbyte, uint32_t* bytesleft);
// Applies a Hittraceop to [start, end) of one code section. 0, or -1 for a bad range, memory that could not be read
// or written (the maps then stay as they were) or a refusal.
KARVETH_API int Modifyhittrace(uint32_t start, uint32_t end, int operation);

KARVETH_END
