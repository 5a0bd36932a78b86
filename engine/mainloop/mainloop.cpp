#include "engine/mainloop/mainloop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/calldll/calldll.h"
#include "engine/mainloop/events.h"
#include "engine/mainloop/input.h"
#include "engine/plugins/plugins.h"
#include "engine/runcontrol/owed.h"
#include "engine/runcontrol/runcontrol.h"
#include "engine/runtrace/record.h"
#include "engine/session/runstate.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "engine/startup/startup.h"
#include "framework/frame/frame.h"
#include "framework/log/log.h"
#include "framework/statusline/statusline.h"
#include "karveth/cpu.h"
#include "karveth/dump.h"
#include "karveth/messages.h"
#include "karveth/session.h"
#include "karveth/table.h"

uint32_t gLastflush;
uint32_t gBreakwindowstart;
uint32_t gRedrawtime;
int gWakeuppending;
uint32_t gWakeuptime;
uint32_t gWakeupthread;
DEBUG_EVENT gDebugevent;

namespace {

constexpr uint32_t kFlushinterval = 30000;
constexpr uint32_t kRedrawinterval = 500;
constexpr uint32_t kBreakwindow = 1000;
constexpr uint32_t kFrequentbreaks = 49;
constexpr uint32_t kEventwait = 1;  // ms a poll waits while events are rare: a window message waits no longer
// While the debuggee reports event after event (a run trace, a breakpoint whose condition is false), the message
// queue is looked at only this often, and the wait for the next event may last until the next look: each look and
// each empty wait is a call into the system, and a person notices no delay this short.
constexpr uint32_t kBusyinterval = 20;
constexpr uint32_t kDeathwatchinterval = 200;

uint32_t gLastdeathwatch;  // when the paused debuggee was last looked at

uint32_t gLastemptyqueue;  // tick count at which the message queue was last found empty

bool Eventsstreaming(uint32_t now) {
  const bool animating = gRunmode == RUNMODE_ANIMATEINTO || gRunmode == RUNMODE_ANIMATEOVER;
  return gRunstatus == RUNSTATUS_RUNNING && !animating && now - gLasteventtime < kBusyinterval;
}

void Flushfiles(uint32_t now) {
  if (!gLogfile && !gRuntracefile) return;
  if (gLastflush + kFlushinterval >= now) return;
  if (gLogfile) std::fflush(gLogfile);
  if (gRuntracefile) std::fflush(gRuntracefile);
  gLastflush = now;
}

void Redrawlater(uint32_t now) {
  if (!gHittracehit || now - gRedrawtime <= kRedrawinterval) return;
  Redrawdisassembler();
  gRedrawtime = now;
  gHittracehit = 0;
}

void Watchbreakrate(uint32_t now) {
  if (!gWarnfrequentbreaks || gContinuedbreaks == 0) {
    gBreakwindowstart = now;
    return;
  }
  if (gBreakwindowstart + kBreakwindow >= now) return;
  if (gContinuedbreaks > kFrequentbreaks)
    Flash("%li conditional or memory breaks per second",
          static_cast<long>(MulDiv(static_cast<int>(gContinuedbreaks), 1000, static_cast<int>(now - gBreakwindowstart))));
  gContinuedbreaks = 0;
  gBreakwindowstart = now;
}

bool Isinsidemainwindow(HWND window) {
  for (; window; window = GetParent(window))
    if (window == gMainwindow) return true;
  return false;
}

// The wheel scrolls the window under the cursor, else the focused one.
void Scrollbywheel(const MSG& message) {
  const POINT point{static_cast<short>(LOWORD(message.lParam)), static_cast<short>(HIWORD(message.lParam))};
  HWND target = WindowFromPoint(point);
  if (!target || target == gMdiclient || !Isinsidemainwindow(target)) target = message.hwnd;
  const int lines = Wheellines(static_cast<short>(HIWORD(message.wParam)), (LOWORD(message.wParam) & MK_CONTROL) != 0);
  for (int i = 0; i < std::abs(lines); i++) PostMessageA(target, WM_VSCROLL, lines < 0 ? SB_LINEDOWN : SB_LINEUP, 0);
}

// One window message; false when it was WM_QUIT.
bool Servemessage(MSG& message) {
  if (message.message == WM_QUIT) return false;
  if (gMdiclient && TranslateMDISysAccel(gMdiclient, &message)) return true;
  switch (message.message) {
    case WM_SYSCHAR:
      if (!Ismenuaccessletter(static_cast<char>(message.wParam & 0xFF))) return true;
      break;
    case WM_SYSKEYDOWN:
      if (message.wParam == VK_MENU) {
        DefWindowProcA(gMainwindow, message.message, message.wParam, message.lParam);
        return true;
      }
      [[fallthrough]];
    case WM_KEYDOWN:
      if (Executeshortcut(message.message, static_cast<UINT>(message.wParam), (message.lParam & 0x20000000) != 0,
                          (GetKeyState(VK_SHIFT) & 0x8000) != 0, (GetKeyState(VK_CONTROL) & 0x8000) != 0)) {
        // The default procedure still learns that a key came with Alt, else it takes the release of Alt for Alt
        // pressed alone and opens the menu bar.
        if (message.message == WM_SYSKEYDOWN)
          DefWindowProcA(gMainwindow, message.message, message.wParam, message.lParam);
        return true;
      }
      break;
    case WM_MOUSEMOVE:
      if (gMainwindow) {
        if (message.hwnd == gMainwindow) Mainframeproc(gMainwindow, TWM_HOVER, message.wParam, message.lParam);
        else Mainframeproc(gMainwindow, TWM_HOVER, 0, 0);
      }
      break;
    case WM_NCMOUSEMOVE:
      if (gMainwindow) Mainframeproc(gMainwindow, TWM_HOVER, 0, 0);
      break;
    case WM_MOUSEWHEEL: Scrollbywheel(message); return true;
  }
  // The modeless Call DLL export dialog moves between its controls with Tab and the arrows as any dialog does.
  if (gCalldlldialog && IsDialogMessageA(gCalldlldialog, &message)) return true;
  TranslateMessage(&message);
  DispatchMessageA(&message);
  return true;
}

// A paused debuggee that is ended from outside reports its end only once it is let go: then the loop handles its
// exit events as those of a running program.
void Letgoofendeddebuggee(uint32_t now) {
  if (gRunstatus != RUNSTATUS_PAUSED || now - gLastdeathwatch < kDeathwatchinterval) return;
  gLastdeathwatch = now;
  if (!gProcesshandle || gProcesshandle == PROCESS_PLACEHOLDER) return;
  if (WaitForSingleObject(gProcesshandle, 0) != WAIT_OBJECT_0) return;
  Releaseendeddebuggee();
}

void Endflashwhenexpired(uint32_t now) {
  if ((gFlashexpiry && gFlashexpiry < now) || (gHintexpiry && gHintexpiry < now)) Clearflash();
}

}  // namespace

int Mainloop() {
  MSG message{};
  for (;;) {
    const uint32_t now = GetTickCount();
    Flushfiles(now);
    Redrawlater(now);
    Watchbreakrate(now);
    const bool streaming = Eventsstreaming(now);
    if (!streaming || now - gLastemptyqueue >= kBusyinterval) {
      if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (!Servemessage(message)) break;
        continue;
      }
      gLastemptyqueue = now;
    }
    Idlework();
    const uint32_t untillook = kBusyinterval - std::min(kBusyinterval, now - gLastemptyqueue);
    const uint32_t wait = streaming ? std::max(kEventwait, untillook) : kEventwait;
    if (gRunstatus == RUNSTATUS_RUNNING && Pollevent(now, wait)) continue;
    Letgoofendeddebuggee(now);
    if (gRunstatus != RUNSTATUS_RUNNING) {
      Callpluginmainloop(nullptr);
      Sleep(1);
    }
    Endflashwhenexpired(now);
  }
  return static_cast<int>(message.wParam);
}
