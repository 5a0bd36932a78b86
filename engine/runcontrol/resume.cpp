// Resumedebuggee, Setstatus and Animate: the way from a stop back to a running debuggee, and the run status.
#include "analysis/objects/objects.h"
#include "engine/breakpoints/breakpoints.h"
#include "engine/breakpoints/hittrace.h"
#include "engine/calldll/calldll.h"
#include "engine/events/eventtext.h"
#include "engine/mainloop/mainloop.h"
#include "engine/memory/memory.h"
#include "engine/registers/registers.h"
#include "engine/runcontrol/owed.h"
#include "engine/runcontrol/runcontrol.h"
#include "engine/runcontrol/stepping.h"
#include "engine/session/runstate.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "engine/startup/startup.h"
#include "engine/threads/threads.h"
#include "framework/schemes/schemes.h"
#include "framework/statusline/statusline.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/dump.h"
#include "karveth/infowindows.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/platform.h"
#include "karveth/run.h"
#include "karveth/session.h"
#include "karveth/threads.h"

namespace {

struct Owedevent {
  bool injected = false;
  uint32_t processid = 0;
  uint32_t threadid = 0;
  bool exception = false;
};

Owedevent gOwed;

constexpr int kIndicatorchars = 13;
constexpr int kToolbarinset = 2;
constexpr int kToolbarheight = 18;

void Applythreadselection(int selection) {
  if (selection == THREADSELECTION_ALL) Restoreallthreads();
  else if (selection != THREADSELECTION_KEEP) Runsinglethread(static_cast<uint32_t>(selection));
}

void Invalidateindicator(bool now) {
  if (!gMainwindow) return;
  RECT client;
  GetClientRect(gMainwindow, &client);
  const int width = kIndicatorchars * gCharwidth[gStatusfont];
  RECT field;
  if (gShowtoolbar && gStatusintoolbar) {
    field = {kToolbarinset, kToolbarinset, kToolbarinset + width, kToolbarinset + kToolbarheight};
  } else {
    field = {client.right - width, client.bottom - (gLineheight[gStatusfont] + 7), client.right, client.bottom};
  }
  RedrawWindow(gMainwindow, &field, nullptr, RDW_INVALIDATE | (now ? RDW_UPDATENOW : 0));
}

}  // namespace

void Oweevent(uint32_t processid, uint32_t threadid, bool exception) { gOwed = {true, processid, threadid, exception}; }

void Oweeventofloop() { gOwed = {}; }

int Resumedebuggee(int threadselection, int passexception, int saveregisters, int internal) {
  Readcommand(0, nullptr);
  Endstillwindow();
  if (gProcesshandle && gProcesshandle != PROCESS_PLACEHOLDER) FlushInstructionCache(gProcesshandle, nullptr, 0);
  if (!(gBypass & BYPASS_MEMORY) && !internal && Activatemembreakpoint() != 0) return -1;
  switch (gPending) {
    case PENDING_EVENT:
    case PENDING_EXCEPTION:
    case PENDING_PASS: {
      Writesseregisters();
      Writeallregisters(saveregisters);
      const Owedevent owed = gOwed.injected ? gOwed
                                            : Owedevent{false, static_cast<uint32_t>(gDebugevent.dwProcessId),
                                                        static_cast<uint32_t>(gDebugevent.dwThreadId),
                                                        gDebugevent.dwDebugEventCode == EXCEPTION_DEBUG_EVENT};
      const uint32_t status = Continuestatus(gPending, owed.exception, passexception, internal);
      Applythreadselection(threadselection);
      Knowrunnable(0);
      const bool continued = ContinueDebugEvent(owed.processid, owed.threadid, status);
      Closeexitedthreadhandles();
      gOwed = {};
      gPending = PENDING_NONE;
      if (!continued) return -1;
      if (!internal) Setstatus(RUNSTATUS_RUNNING);
      return 0;
    }
    case PENDING_SUSPENDED:
      Writesseregisters();
      Writeallregisters(saveregisters);
      Applythreadselection(threadselection);
      Knowrunnable(0);
      gPending = PENDING_NONE;
      if (!internal) Setstatus(RUNSTATUS_RUNNING);
      return 0;
    default:
      if (!internal) Restorependingbreakpoints();
      gRunto = 0;
      return -1;
  }
}

void Releaseendeddebuggee() {
  if (gPending == PENDING_EVENT || gPending == PENDING_EXCEPTION || gPending == PENDING_PASS) {
    const Owedevent owed = gOwed.injected ? gOwed
                                          : Owedevent{false, static_cast<uint32_t>(gDebugevent.dwProcessId),
                                                      static_cast<uint32_t>(gDebugevent.dwThreadId), false};
    ContinueDebugEvent(owed.processid, owed.threadid, CONTINUE_HANDLED);
    Closeexitedthreadhandles();
  }
  gOwed = {};
  gPending = PENDING_NONE;
  Readcommand(0, nullptr);
  Setstatus(RUNSTATUS_RUNNING);
}

void Animate(int runmode) {
  const bool process = gProcesshandle && gProcesshandle != PROCESS_PLACEHOLDER;
  const bool running = runmode >= RUNMODE_ANIMATEINTO && runmode <= RUNMODE_TRACEOVER;
  if (gHighpriority && !gPriorityraised && process && running) {
    SetPriorityClass(gProcesshandle, HIGH_PRIORITY_CLASS);
    Repaintwindow(gThreadwindow.window);
    gPriorityraised = 1;
  } else if (gPriorityraised && process && !running) {
    SetPriorityClass(gProcesshandle, NORMAL_PRIORITY_CLASS);
    Repaintwindow(gThreadwindow.window);
    gPriorityraised = 0;
  }
  gRunmode = runmode;
}

void Setstatus(int status) {
  if (status == RUNSTATUS_PAUSED) {
    gJitprocessid = 0;
    gContinuedbreaks = 0;
    Clearflash();
  }
  if (status == gRunstatus) return;
  gRunstatus = status;
  Invalidateindicator(status == RUNSTATUS_CLOSING);
}
