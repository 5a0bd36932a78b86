#include "engine/mainloop/events.h"

#include "engine/mainloop/mainloop.h"
#include "engine/plugins/plugins.h"
#include "engine/unbuilt/unbuilt.h"
#include "karveth/log.h"

namespace {

constexpr uint32_t kWakeupdelay = 100;
constexpr DWORD kNothandled = 0x80010001;

bool Isfirstchanceexception(const DEBUG_EVENT& event) {
  return event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT && event.u.Exception.dwFirstChance;
}

// A process that is not the debuggee gets its event back untouched.
void Passforeignevent(const DEBUG_EVENT& event) {
  Addtolist(0, LOGHILITE_NORMAL, "Event %08lX from different process (ID %08lX)", event.dwDebugEventCode,
            event.dwProcessId);
  ContinueDebugEvent(event.dwProcessId, event.dwThreadId, Isfirstchanceexception(event) ? kNothandled : DBG_CONTINUE);
}

}  // namespace

bool Pollevent(uint32_t now) {
  if (!WaitForDebugEvent(&gDebugevent, 0)) {
    if (gWakeuppending && gWakeuptime + kWakeupdelay < now) {
      PostThreadMessageA(gWakeupthread, WM_NULL, 0, 0);
      gWakeuppending = 0;
    }
    Callpluginmainloop(nullptr);
    Sleep(0);
    return false;
  }
  Callpluginmainloop(&gDebugevent);
  if (gDebugevent.dwProcessId != gProcessid) {
    Passforeignevent(gDebugevent);
    return true;
  }
  // The debug-event handler is not built yet: the event goes back to the debuggee as it came.
  ContinueDebugEvent(gDebugevent.dwProcessId, gDebugevent.dwThreadId,
                     Isfirstchanceexception(gDebugevent) ? kNothandled : DBG_CONTINUE);
  return false;
}
