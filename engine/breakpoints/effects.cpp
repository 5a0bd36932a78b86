// The breakpoint code's hold on the running debuggee and its word to the windows.
#include "engine/breakpoints/effects.h"

#include <cstring>

#include "engine/breakpoints/breakpoints.h"
#include "engine/breakpoints/memory.h"
#include "engine/memory/threadfreeze.h"
#include "engine/registers/context.h"
#include "engine/registers/debugregisters.h"
#include "engine/session/runstate.h"
#include "engine/session/session.h"
#include "engine/startup/startup.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/dump.h"
#include "karveth/infowindows.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/run.h"
#include "karveth/session.h"
#include "karveth/table.h"
#include "karveth/threads.h"
#include "views/handles/handles.h"
#include "views/windows/windows.h"

namespace {

// Windows counts suspensions itself; these hold the threads only for the scope of one change.
void Eachthreadhandle(void (*action)(HANDLE)) {
  auto* threads = static_cast<Thread*>(gThreads.items);
  for (int i = 0; threads && i < gThreads.count; ++i) action(threads[i].handle);
}

}  // namespace

Heldcode::Heldcode() {
  if (gRunstatus == RUNSTATUS_RUNNING) {
    Eachthreadhandle([](HANDLE thread) { SuspendThread(thread); });
    suspended_ = true;
  }
  if (gMembreakpoint.applied) {
    Disablemembreakpoint();
    lifted_ = true;
  }
}

Heldcode::~Heldcode() {
  if (lifted_) Activatemembreakpoint();
  if (suspended_) Eachthreadhandle([](HANDLE thread) { ResumeThread(thread); });
}

Answer Askuser(const char* title, const char* text, Askstyle style) {
  UINT flags = MB_TASKMODAL;
  switch (style) {
    case ASK_QUESTION: flags |= MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2; break;
    case ASK_WARNING: flags |= MB_YESNO | MB_ICONERROR; break;
    case ASK_WARNINGCANCEL: flags |= MB_YESNOCANCEL | MB_ICONERROR; break;
    case ASK_NOTICE: flags |= MB_OK | MB_ICONERROR; break;
  }
  switch (MessageBoxA(gMainwindow, text, title, flags)) {
    case IDYES: return ANSWER_YES;
    case IDCANCEL: return ANSWER_CANCEL;
    default: return ANSWER_NO;
  }
}

void Showincpu(uint32_t address, int32_t mode) { Setcpu(0, address, 0, 0, mode); }

void Breakpointschanged(bool repaint) {
  if (repaint && gBreakpointwindow.window) InvalidateRect(gBreakpointwindow.window, nullptr, FALSE);
  Broadcast(TWM_BPCHANGED, 0, 0);
}

Busytracing::Busytracing() : status_(gRunstatus) {
  cursor_ = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  if (gRunstatus == RUNSTATUS_RUNNING) gRunstatus = RUNSTATUS_PAUSED;
}

Busytracing::~Busytracing() {
  gRunstatus = status_;
  SetCursor(static_cast<HCURSOR>(cursor_));
}

void Pauseaftercorruption() {
  Suspendprocess(1);
  if (gWinwindow.window) Updatewindowlist();
  if (gHandlewindow.window) Updatehandlelist();
}

int Rewritedebugregisters(const char* what) {
  auto* threads = static_cast<Thread*>(gThreads.items);
  if (threads == nullptr) {
    Error("%s", what);
    return -1;
  }
  const Frozenthreads frozen;
  const uint32_t dr7 = Debugcontrol(gHardbp, gBypass & BYPASS_HARDWARE);
  int result = 0;
  for (int i = 0; i < gThreads.count; ++i) {
    Thread& thread = threads[i];
    CONTEXT context;
    context.ContextFlags = CONTEXTFLAGS_DEBUG;
    if (!GetThreadContext(thread.handle, &context)) {
      result = -1;
      continue;
    }
    DWORD* addresses[HARDBP_SLOTS] = {&context.Dr0, &context.Dr1, &context.Dr2, &context.Dr3};
    for (int j = 0; j < HARDBP_SLOTS; ++j)
      *addresses[j] = gHardbp[j].kind == HARDBPTYPE_FREE ? 0 : gHardbp[j].address;
    context.Dr7 = dr7;
    context.ContextFlags = CONTEXTFLAGS_DEBUG;
    if (!SetThreadContext(thread.handle, &context)) result = -1;
    // The cached context agrees, so that the next resume does not write the same values again.
    std::memcpy(&thread.context.Dr0, &context.Dr0, 6 * sizeof(DWORD));
  }
  return result;
}
