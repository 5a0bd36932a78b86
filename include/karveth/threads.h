// The debuggee's threads and their registers as the debugger keeps them: one Thread record per thread in the threads
// table, each with the CONTEXT as last read and the decoded register sets of this stop and the previous one.
#pragma once

#include "karveth/platform.h"
#include "karveth/sorteddata.h"

KARVETH_BEGIN

enum {
  REGISTERS_GENERAL = 8,   // EAX, ECX, EDX, EBX, ESP, EBP, ESI, EDI, in this order
  REGISTERS_SEGMENTS = 6,  // ES, CS, SS, DS, FS, GS, in this order
  REGISTERS_FPU = 8,
  REGISTERS_XMM = 8,
  REGISTERS_DEBUG = 4,  // DR0 .. DR3
};

// Bits of Registers.stepflags.
typedef enum Stepflag {
  STEPFLAG_TRAP = 0x1,      // set the trap flag at the next write-back
  STEPFLAG_TEMPSTOP = 0x2,  // the step ends at a temporary breakpoint; informational
} Stepflag;

// Tags of Registers.fputags, as the FPU's tag word holds them, two bits a register.
enum {
  FPUTAG_VALID = 0,
  FPUTAG_ZERO = 1,
  FPUTAG_SPECIAL = 2,
  FPUTAG_EMPTY = 3,
  FPUTAG_MASK = 3,
};

// The 16 bits of a selector, which Registers.selectors holds in dwords, and the selector without its privilege
// level: 0 there is the null selector.
enum { SELECTOR_MASK = 0xFFFF, SELECTOR_INDEX = 0xFFFC };

// The trap flag of Registers.eflags: set, the thread stops after its next command.
enum { EFLAGS_TRAP = 0x100 };

// A thread's registers decoded at a stop. Plug-ins receive it with every pause.
typedef struct Registers {
  int32_t changed;                             // some field was modified: the whole set is written back at the resume
  int32_t userchanged;                         // the user modified a register
  uint32_t stepflags;                          // Stepflag bits
  uint32_t general[REGISTERS_GENERAL];         // general registers
  uint32_t eip;                                // EIP
  uint32_t eflags;                             // EFLAGS
  int32_t fputop;                              // FPU top of stack, 0..7
  Float80 fpu[REGISTERS_FPU];                  // FPU registers by physical number, not by stack position
  uint8_t fputags[REGISTERS_FPU];              // FPUTAG_* of each physical register
  uint32_t fpustatus;                          // FPU status word
  uint32_t fpucontrol;                         // FPU control word
  uint32_t selectors[REGISTERS_SEGMENTS];      // segment selectors
  uint32_t segmentbases[REGISTERS_SEGMENTS];   // linear base of each selector
  uint32_t segmentlimits[REGISTERS_SEGMENTS];  // limit in bytes, scaled by the granularity bit
  uint8_t segment32[REGISTERS_SEGMENTS];       // 1 when the descriptor's default size is 32 bits
  uint32_t dr6;
  uint32_t threadid;
  uint32_t lasterror;   // from the thread data block, 0xFFFFFFFF when not read
  int32_t ssevalid;     // the XMM registers and MXCSR were read
  int32_t ssemodified;  // they changed and are to be written back
  uint8_t xmm[REGISTERS_XMM][16];
  uint32_t mxcsr;
  int32_t selectedregister;      // register selected in the CPU window's registers pane
  uint32_t dr[REGISTERS_DEBUG];  // DR0 .. DR3 as read
  uint32_t dr7;                  // as read
} Registers;
KARVETH_ASSERT_SIZE(Registers, 406);

// Bits of Thread.type.
typedef enum Threadtype {
  THREADTYPE_HIGHLIGHT = 0x1,  // the row is drawn highlighted
  THREADTYPE_MAIN = 0x4,       // the thread of the create-process event
} Threadtype;

// One thread of the debuggee, an item of the threads table keyed by its id.
typedef struct Thread {
  uint32_t threadid;
  uint32_t size;       // always 1
  uint32_t type;       // Threadtype bits
  HANDLE handle;       // the handle of the debug event
  uint32_t datablock;  // address of the thread's data block (TEB)
  uint32_t entry;      // start address
  uint32_t stackbase;  // from the data block at each memory-map refresh
  uint32_t stacklimit;
  CONTEXT context;      // as last read, or to be written
  Registers registers;  // of the current stop
  int32_t registersvalid;
  Registers previous;  // of the previous stop
  int32_t previousvalid;
  int32_t suspensions;  // debugger's own suspensions minus its resumptions; below 0 when it resumed a thread
                        // that something else had suspended
  int32_t usertime;     // CPU time in user mode in units of 100 microseconds, -1 unknown
  int32_t systemtime;   // likewise in kernel mode
  uint8_t reserved[64];
} Thread;
KARVETH_ASSERT_SIZE(Thread, 1644);

// Mode bits of Decodethreadname.
typedef enum Threadnamemode {
  THREADNAME_EMPTYUNKNOWN = 0x4,  // empty for id 0 and for threads not in the table
  THREADNAME_ONLYMAIN = 0x20,     // empty for every thread but the main thread
  THREADNAME_CAPITAL = 0x400,     // capital first letter
  THREADNAME_LONG = 0x800,        // with the word thread
} Threadnamemode;

enum { THREADNAME_SIZE = 32 };  // the least room that a thread name needs

// The thread's record, NULL if unknown. Id 0 empties the one-entry cache and returns NULL.
KARVETH_API Thread* Findthread(uint32_t threadid);
// Writes the display name of a thread ("main", "Main thread", "0000012C", "thread 0000012C", "NULL") into a buffer
// of at least THREADNAME_SIZE characters and returns its length; the text is always terminated.
KARVETH_API int Decodethreadname(char* text, uint32_t threadid, uint32_t mode);

// Lets only the given thread run and returns the id of the thread that ran before when exactly one did, else the
// main thread's id; 0 with no threads.
KARVETH_API uint32_t Runsinglethread(uint32_t threadid);
// Undoes every suspension that the debugger itself made, and warns when no thread of the debuggee can run.
KARVETH_API void Restoreallthreads(void);

KARVETH_END
