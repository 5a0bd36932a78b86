// What the breakpoint logic asks of the running debuggee and of the windows. The logic decides; these carry its
// decisions out (natively, tests/fake stands in for them).
#pragma once

#include <cstdint>

// Holds the debuggee still while the debugger changes its code: while it runs, every thread is suspended, and the
// memory breakpoint's protections are lifted while they are in force. Both are undone when the scope ends.
class Heldcode {
 public:
  Heldcode();
  ~Heldcode();
  Heldcode(const Heldcode&) = delete;
  Heldcode& operator=(const Heldcode&) = delete;

 private:
  bool suspended_ = false;
  bool lifted_ = false;
};

// A task-modal box of the breakpoint code and the user's answer.
enum Askstyle {
  ASK_QUESTION,          // question icon, Yes and No, No by default
  ASK_WARNING,           // error icon, Yes and No
  ASK_WARNINGCANCEL,     // error icon, Yes, No and Cancel
  ASK_NOTICE,            // error icon, OK only
};
enum Answer { ANSWER_YES, ANSWER_NO, ANSWER_CANCEL };
Answer Askuser(const char* title, const char* text, Askstyle style);

// Shows the address in the CPU window: as code (CPUSHOW_CODE) or as a suspicious place (CPUSHOW_SUSPECT).
enum : int32_t { CPUSHOW_CODE = 0x8, CPUSHOW_SUSPECT = 0xC };
void Showincpu(uint32_t address, int32_t mode);

// The breakpoints changed: the Breakpoints window is repainted when `repaint` says so, and every window is told.
void Breakpointschanged(bool repaint);

// Changing the hit trace of a long range: the wait cursor is shown and the run status reads Paused for the duration,
// without a repaint; both are restored when the scope ends.
class Busytracing {
 public:
  Busytracing();
  ~Busytracing();
  Busytracing(const Busytracing&) = delete;
  Busytracing& operator=(const Busytracing&) = delete;

 private:
  int status_;
  void* cursor_ = nullptr;
};
// A corrupted hit-trace INT3 was found while the debuggee ran: it is paused so that the user can look, and the
// windows and handles lists are brought up to date.
void Pauseaftercorruption();

// Writes DR0..DR3 and DR7 from the hardware slots into every thread, all of them suspended meanwhile (the debuggee
// runs). `what` names the operation in the error shown when there is no thread table. 0 or -1.
int Rewritedebugregisters(const char* what);
