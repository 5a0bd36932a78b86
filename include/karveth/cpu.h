// The CPU window: the five-pane view of one thread (disassembler, information, registers, dump, stack) that every
// command showing an address goes through. Its state is one static set of records that outlives the window, so that
// closing and reopening it keeps the panes' addresses, fonts and display types.
#pragma once

#include "karveth/dump.h"
#include "karveth/memory.h"
#include "karveth/platform.h"
#include "karveth/table.h"

KARVETH_BEGIN

// Bits of the mode of Setcpu; bits not listed have no effect.
typedef enum Cpumode {
  CPUMODE_PUSHCODEPLACE = 0x1,     // record the disassembler's place in the history before and after the move
  CPUMODE_CENTRE = 0x4,            // centre a new disassembler address in the block already shown
  CPUMODE_FOCUSCODE = 0x8,         // focus the disassembler pane
  CPUMODE_PUSHDUMPPLACE = 0x10,    // record the dump pane's place in the dump history before and after the move
  CPUMODE_FOCUSDUMP = 0x80,        // focus the dump pane (ignored with CPUMODE_FOCUSCODE)
  CPUMODE_VIEWBYCOMMAND = 0x100,   // choose the registers view by the class of the command at the code address
  CPUMODE_TRACEBACKSTEP = 0x200,   // the code address is a number of run-trace steps back; the panes show that step
  CPUMODE_FOCUSSTACK = 0x800,      // focus the stack pane (ignored with either focus bit above)
  CPUMODE_KEEPCLOSED = 0x4000,     // neither create nor activate the window
  CPUMODE_PAINTNOW = 0x8000,       // repaint at once instead of only invalidating
  CPUMODE_STAYINACTIVE = 0x10000,  // create or show the window without activating it
  CPUMODE_FALLBACKMAIN = 0x20000,  // when the shown thread is gone, show the main thread but keep the addresses

  CPUMODE_FOLLOWCODE = 0xD,        // Follow in Disassembler: history, centred, focused
  CPUMODE_FOLLOWDUMP = 0xB0,       // Follow in Dump
} Cpumode;

// Codes of Getcpupane; also the codes under which the plug-in value service hands the pane records out.
typedef enum Cpupane {
  CPUPANE_DISASM = 53,
  CPUPANE_DUMP = 54,
  CPUPANE_STACK = 55,
} Cpupane;

// Views of the registers pane.
typedef enum Registerview {
  REGVIEW_FPU = 1,
  REGVIEW_MMX = 2,
  REGVIEW_3DNOW = 3,
  REGVIEW_DEBUG = 4,
} Registerview;

// One place of the disassembler pane's navigation history.
typedef struct Cpuhistoryentry {
  uint32_t threadid;
  uint32_t firstaddr;  // the pane's scroll position
  uint32_t selstart;
} Cpuhistoryentry;
KARVETH_ASSERT_SIZE(Cpuhistoryentry, 12);

enum { CPU_HISTORYSIZE = 1024 };

// ---- Showing things in the CPU window ------------------------------------------------------------------------------

// Points the CPU window at a thread and at code, dump and stack addresses: thread 0 keeps the shown thread, an
// address of 0 leaves that pane where it is (at a stop the thread's EIP and ESP are taken). Creates the window unless
// CPUMODE_KEEPCLOSED; every call without CPUMODE_TRACEBACKSTEP leaves the run-trace back-step view. Without a
// debuggee it empties every pane. Returns the reply of the final TWM_CPUCHANGED broadcast.
KARVETH_API int Setcpu(uint32_t threadid, uint32_t asmaddress, uint32_t dumpaddress, uint32_t stackaddress,
                       int mode);
// The thread the CPU window shows, 0 when none.
KARVETH_API uint32_t Getcputhreadid(void);
// Shows code: Setcpu on the address; a size above 1 selects [address, address + size).
KARVETH_API void Setdisasm(uint32_t address, uint32_t size, int mode);
// Delivers a key to a window as if pressed there: origin ORIGIN_MAIN goes to the global shortcuts, ORIGIN_CPUASM,
// ORIGIN_CPUDUMP and ORIGIN_CPUSTACK first move that pane to the address. `message` is WM_KEYDOWN, WM_SYSKEYDOWN or
// WM_CHAR. Returns the window's answer, or the origin for an origin or message it does not deliver.
KARVETH_API int Sendshortcut(int origin, uint32_t address, int message, int ctrl, int shift, int key);
// The records of the disassembler, dump and stack panes (CPUPANE_ codes); NULL for another code. The records exist
// whether or not the window is open.
KARVETH_API Dumpdescriptor* Getcpupane(int code);

// ---- Keeping the window current ------------------------------------------------------------------------------------

// Invalidates the disassembler pane. Nothing while the window is closed.
KARVETH_API void Redrawdisassembler(void);
// The block the disassembler pane shows; both 0 when none. Either pointer may be NULL.
KARVETH_API void Getdisassemblerrange(uint32_t* base, uint32_t* size);

// ---- Procedure limits from the analysis ----------------------------------------------------------------------------

// The start of the analysed procedure that holds the address, 0 when none.
KARVETH_API uint32_t Findprocbegin(uint32_t address);
// The address of that procedure's last command, 0 when none.
KARVETH_API uint32_t Findprocend(uint32_t address);
// The start of the nearest procedure that begins below the address (for an address inside a procedure but not at
// its start, that procedure's own start), 0 when none.
KARVETH_API uint32_t Findprevproc(uint32_t address);
// The start of the nearest procedure that begins above the address, 0 when none.
KARVETH_API uint32_t Findnextproc(uint32_t address);
// 0 with the procedure's start and exclusive end stored through the pointers that are not NULL, or -1.
KARVETH_API int Getproclimits(uint32_t address, uint32_t* start, uint32_t* end);

KARVETH_END
