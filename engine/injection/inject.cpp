#include "engine/lowlevel/injection.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "analysis/objects/objects.h"
#include "base/range.h"
#include "codec/commands/names.h"
#include "engine/breakpoints/breakpoints.h"
#include "engine/calldll/calldll.h"
#include "engine/injection/layout.h"
#include "engine/plugins/plugins.h"
#include "engine/registers/debugregisters.h"
#include "engine/runcontrol/owed.h"
#include "engine/runcontrol/runcontrol.h"
#include "engine/runcontrol/stepping.h"
#include "engine/session/runstate.h"
#include "engine/session/session.h"
#include "engine/startup/startup.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/dump.h"
#include "karveth/infowindows.h"
#include "karveth/log.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/platform.h"
#include "karveth/run.h"
#include "karveth/session.h"
#include "karveth/threads.h"

namespace {

constexpr uint32_t kHighhalf = 0x80000000;
constexpr DWORD kFirstwait = 100;
constexpr DWORD kSecondwait = 4950;
constexpr uint32_t kSilent = MEMMODE_SILENT;

// What the run changes in the thread, kept to be put back: the context and both register sets, not the suspension
// count, which run control manages.
struct Savedthread {
  CONTEXT context;
  Registers registers;
  int32_t registersvalid;
  Registers previous;
  int32_t previousvalid;
};

Savedthread Save(const Thread& thread) {
  return {thread.context, thread.registers, thread.registersvalid, thread.previous, thread.previousvalid};
}

void Restore(Thread& thread, const Savedthread& saved) {
  thread.context = saved.context;
  thread.registers = saved.registers;
  thread.registersvalid = saved.registersvalid;
  thread.previous = saved.previous;
  thread.previousvalid = saved.previousvalid;
  thread.registers.changed = 1;
}

bool Waitforevent(DEBUG_EVENT& event, uint32_t threadid) {
  for (;;) {
    if (WaitForDebugEvent(&event, kFirstwait)) return true;
    PostThreadMessageA(threadid, 0, 0, 0);
    const HCURSOR previous = SetCursor(gWaitcursor);
    const bool came = WaitForDebugEvent(&event, kSecondwait);
    SetCursor(previous);
    if (came) return true;
    if (MessageBoxA(gMainwindow,
                    "In order to perform action that is not supported by OS, Karveth has injected short piece of "
                    "code into the debugged application, but received no response within 5 seconds. Do you want to "
                    "wait for another 5 seconds? (If you answer No, the consistency and stability of program is not "
                    "guaranteed and you should restart it as soon as possible).",
                    "No response from injected code", MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL) != IDYES)
      return false;
  }
}

uint32_t Address(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

// Sets the caller's registers again after the leading INT3 stopped the thread.
void Rearmregisters(HANDLE thread, uint32_t eax, uint32_t ecx, uint32_t data) {
  CONTEXT context{};
  context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_SEGMENTS;
  if (!GetThreadContext(thread, &context)) return;
  context.Eax = eax;
  context.Ecx = ecx;
  context.Esi = data;
  context.EFlags &= ~EFLAGS_TRAP;
  SetThreadContext(thread, &context);
}

enum class Runend { closed, exception, abandoned };

// Lets the code run until its closing INT3. Events of other processes are given back; the first unexpected event or
// exception of the debuggee is reported.
Runend Runinjected(Thread& thread, const Injectionlayout& layout, uint32_t eax, uint32_t ecx, int& result) {
  bool reported = false;
  DEBUG_EVENT event;
  for (;;) {
    if (!Waitforevent(event, thread.threadid)) return Runend::abandoned;
    if (event.dwProcessId != gProcessid) {
      Callpluginmainloop(&event);
      Addtolist(0, LOGHILITE_NORMAL, "Event %08lX from different process (ID %08lX)", event.dwDebugEventCode,
                event.dwProcessId);
      const bool firstchance = event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT && event.u.Exception.dwFirstChance;
      ContinueDebugEvent(event.dwProcessId, event.dwThreadId, firstchance ? CONTINUE_NOTHANDLED : CONTINUE_HANDLED);
      continue;
    }
    if (event.dwDebugEventCode != EXCEPTION_DEBUG_EVENT) {
      if (!reported) {
        Error("Unexpected event %08X in injected code. Debugged program may get unstable, please reload it as soon "
              "as possible.",
              static_cast<unsigned>(event.dwDebugEventCode));
        reported = true;
      }
      result = -1;
      ContinueDebugEvent(event.dwProcessId, event.dwThreadId, CONTINUE_HANDLED);
      continue;
    }
    const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
    Oweevent(event.dwProcessId, event.dwThreadId, true);
    if (record.ExceptionCode != EXCEPTION_BREAKPOINT) {
      Error("Unexpected exception %08X in injected code. Debugged program may get unstable, please reload it as soon "
            "as possible.",
            static_cast<unsigned>(record.ExceptionCode));
      result = -1;
      return Runend::exception;
    }
    if (Address(record.ExceptionAddress) == layout.code) {
      Rearmregisters(thread.handle, eax, ecx, layout.data);
      ContinueDebugEvent(event.dwProcessId, event.dwThreadId, CONTINUE_HANDLED);
      continue;
    }
    return Runend::closed;
  }
}

}  // namespace

int Injectcode(uint32_t threadid, const Injectiontemplate* code, void* data, uint32_t datasize, uint32_t eax,
               uint32_t ecx, Injectcallback* callback) {
  if (!gVirtualprotectex || threadid == 0 || !code || !code->code) return -1;
  // Continuing the thread would hand the owed exception to nobody.
  if (gPending == PENDING_EXCEPTION || gPending == PENDING_PASS) return -1;
  const std::optional<Injectionlayout> layout = Planinjection(gMainbase, code->codesize, datasize);
  if (!layout || !gProcesshandle || gProcesshandle == PROCESS_PLACEHOLDER) return -1;
  Thread* thread = Findthread(threadid);
  if (!thread || !thread->registersvalid) return -1;
  if (gPlatform == PLATFORM_WIN9X && thread->registers.eip >= kHighhalf) return -1;

  const Savedthread saved = Save(*thread);
  std::vector<uint8_t> original(layout->span);
  if (Readmemory(original.data(), layout->code, layout->span, kSilent) != layout->span) return -1;
  const uint32_t esp = thread->registers.general[REG_ESP];
  std::vector<uint8_t> stack(std::min<uint32_t>(code->stackbytes, INJECT_MAXSTACK));
  uint32_t stacksaved = 0;
  if (!stack.empty())
    stacksaved = Readmemory(stack.data(), esp - static_cast<uint32_t>(stack.size()), static_cast<uint32_t>(stack.size()),
                            kSilent);

  Disablemembreakpoint();
  using Protect = BOOL WINAPI(HANDLE, LPVOID, SIZE_T, DWORD, PDWORD);
  auto* protect = reinterpret_cast<Protect*>(reinterpret_cast<void*>(gVirtualprotectex));
  DWORD oldprotection = 0;
  void* start = reinterpret_cast<void*>(static_cast<uintptr_t>(layout->code));
  if (!protect(gProcesshandle, start, layout->span, PAGE_EXECUTE_READWRITE, &oldprotection)) return -1;
  const auto putback = [&] {
    bool ok = Writememory(original.data(), layout->code, layout->span, kSilent) == layout->span;
    DWORD ignored = 0;
    ok = protect(gProcesshandle, start, 1, oldprotection, &ignored) && ok;
    return ok;
  };
  const bool copyin = code->datamode != INJECTDATA_READBACK && data && datasize;
  if (Writememory(code->code, layout->code, code->codesize, kSilent) != code->codesize ||
      (copyin && Writememory(data, layout->data, datasize, kSilent) != datasize)) {
    putback();
    return -1;
  }

  Registers& registers = thread->registers;
  registers.general[REG_EAX] = eax;
  registers.general[REG_ECX] = ecx;
  registers.general[REG_ESI] = layout->data;
  // After an event the thread stands at an INT3 already and would meet the leading one again.
  registers.eip = gPending == PENDING_SUSPENDED ? layout->code : layout->code + 1;
  registers.eflags &= ~EFLAGS_TRAP;
  registers.stepflags = 0;
  registers.changed = 1;
  Hardbpslot slots[HARDBP_SLOTS];
  std::copy(std::begin(gHardbp), std::end(gHardbp), slots);
  if (gHardbpsupported) std::fill(std::begin(gHardbp), std::end(gHardbp), Hardbpslot{});

  Runsinglethread(threadid);
  int result = 0;
  Runend end = Runend::abandoned;
  if (Resumedebuggee(static_cast<int>(threadid), 0, 0, 1) == 0) end = Runinjected(*thread, *layout, eax, ecx, result);
  else result = -1;

  Restore(*thread, saved);
  std::copy(std::begin(slots), std::end(slots), gHardbp);
  if (end == Runend::abandoned) {
    // The thread may still run the code: it is stopped first, and nothing is owed for it.
    SuspendThread(thread->handle);
    thread->suspensions += 1;
    result = -1;
  }
  if (end == Runend::closed && result == 0 && code->datamode != INJECTDATA_COPYIN && data && datasize) {
    if (Readmemory(data, layout->data, datasize, kSilent) != datasize) result = -1;
    else if (callback) result = callback(data, datasize, ecx);
  }
  if (end != Runend::abandoned && stacksaved)
    Writememory(stack.data(), esp - static_cast<uint32_t>(stack.size()), stacksaved, kSilent);
  if (!putback()) result = -1;
  if (end == Runend::abandoned) {
    Oweeventofloop();
    gPending = PENDING_SUSPENDED;
  } else {
    gPending = end == Runend::closed ? PENDING_EVENT : PENDING_EXCEPTION;
  }
  gRunto = 0;
  return result;
}
