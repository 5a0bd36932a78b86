// The run trace's pause conditions: set by the services of karveth/runtrace.h and by the condition dialog, kept in
// the main module's user data, and tested by the main loop at every traced stop.
#pragma once

#include <cstdint>
#include <optional>

#include "base/text.h"
#include "karveth/assemble.h"
#include "karveth/dialogs.h"
#include "karveth/threads.h"

enum {
  TRACECOMMANDTEXTLEN = 4096,
};

struct Tracerange {
  uint32_t start;
  uint32_t end;  // past the last address
};

extern int32_t gTraceinrange;  // pause while EIP is inside gTracein
extern Tracerange gTracein;
extern int32_t gTraceoutrange;  // pause while EIP is outside gTraceout
extern Tracerange gTraceout;
extern int32_t gTraceconditionactive;
extern char gTracecondition[TEXTLEN];
extern int32_t gTracesuspicious;
extern int32_t gTracecountactive;
extern uint32_t gTracecountlimit;
extern int32_t gTracecommandsactive;
extern char gTracecommandtext[TRACECOMMANDTEXTLEN];
extern Sequencemodel gTracecommandmodels[SEQUENCE_SLOTS][SEQUENCE_ALTERNATIVES];

// The reason to pause at a traced stop with `registers` of the event thread, by the first condition that holds;
// none when the trace goes on. A count condition that holds starts counting anew.
std::optional<Text> Tracepausereason(const Registers& registers);
