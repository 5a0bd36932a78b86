// The run trace: while the debuggee is traced step by step, every stop is recorded in two fixed-size rings, a byte
// stream of changed registers, command bytes and comments, and an index of steps. The newest steps always fit and
// the oldest are forgotten; the registers of any held step are rebuilt backwards from the newest set. Steps are
// counted back from the newest (0). Its window lists the steps, and the profile counts how often each command ran.
#pragma once

#include "karveth/platform.h"
#include "karveth/threads.h"

KARVETH_BEGIN

enum {
  RUNTRACE_COMMANDLEN = 16,   // command bytes that one step keeps
  RUNTRACE_COMMENTLEN = 256,  // a step's comment with its terminator
};

// One entry of the index: the step's EIP and the stream offset after the records written with it.
typedef struct Runtraceitem {
  uint32_t eip;
  uint32_t offset;
} Runtraceitem;
KARVETH_ASSERT_SIZE(Runtraceitem, 8);

// Discards any previous trace and starts a new one whose only step is `registers`. 0, or -1 for NULL registers or
// when the buffers cannot be had (with a message).
KARVETH_API int Startruntrace(Registers* registers);
// Ends the trace, writing what the log file still owes, and clears the profile.
KARVETH_API void Deleteruntrace(void);
// Number of steps held, 0 without a trace.
KARVETH_API int Runtracesize(void);
// The registers of the step `back` steps before the newest, with those of the step before it in `previous`, the
// bytes of the command of the next newer step in `command` (RUNTRACE_COMMANDLEN) and the step's comment in
// `comment` (RUNTRACE_COMMENTLEN), each when given. Returns the number of command bytes, 0 when none were kept (with
// command[0] = 1 when the next newer step was reached by running), -1 when there is no such step or its records
// are damaged.
KARVETH_API int Getruntraceregisters(int back, Registers* registers, Registers* previous, uint8_t* command,
                                     char* comment);
// Steps back of the nearest step older than `back` whose EIP is `address` (any step for 0), -1 when none.
KARVETH_API int Findprevruntraceip(uint32_t address, int back);
// Steps back of the nearest step newer than `back` whose EIP is `address` (any step for 0), -1 when none.
KARVETH_API int Findnextruntraceip(uint32_t address, int back);
// Counts into counters[0..size-1] how often each byte of address..address+size-1 was the EIP of an executed step
// (the newest has not executed yet). The number of hits, -1 for NULL counters or size 0.
KARVETH_API int Getruntraceprofile(uint32_t address, uint32_t size, uint32_t* counters);

// Pause conditions, tested at every traced stop. A range is on when its start is below its end. A non-empty
// expression pauses when it holds. Switches the count and command conditions off. Returns 0.
KARVETH_API int Settracecondition(const char* expression, int pauseonsuspicious, uint32_t insidestart,
                                  uint32_t insideend, uint32_t outsidestart, uint32_t outsideend);
// Pauses after `count` more recorded steps; 0 switches the count condition off.
KARVETH_API void Settracecount(uint32_t count);
// Pauses before one of the commands of `text`, one a line; NULL or empty switches the condition off. The models
// that the test uses are compiled by the condition dialog.
KARVETH_API void Settracepauseoncommands(const char* text);
// The dialog that edits the pause conditions; after OK they are replaced. Returns 0.
KARVETH_API int Edittracecondition(int font);

// Opens (or repaints and activates) the Run trace window. NULL on failure.
KARVETH_API HWND Creatertracewindow(void);
// Selects the step `back` in the Run trace window and scrolls it into view.
KARVETH_API void Scrollruntracewindow(int back);
// Profiles base..base+size-1 (0 and 0xFFFFFFFF: the whole memory) and opens or refreshes the Profile window. NULL
// when the window cannot be made.
KARVETH_API HWND Createprofilewindow(uint32_t base, uint32_t size);

KARVETH_END
