// The debugger's own suspensions of the debuggee's threads, their CPU times and the lookup by id.
#include <windows.h>

#include <vector>

#include "base/handle.h"

#include "engine/session/session.h"
#include "engine/startup/startup.h"
#include "engine/threads/threads.h"
#include "engine/threads/threadwindow.h"
#include "karveth/session.h"
#include "karveth/threads.h"

namespace {

// Holds and releases the debuggee's threads while keeping, in each entry's signed suspensions, the
// debugger's own share of the system's suspend count. The system count minus that share is what
// others have imposed, and it must survive a round trip: Runsinglethread leaves one thread free to
// run, and Restoreallthreads later brings every share back to 0. The id given to Knowrunnable
// spares both of them system calls. CPU times and the handles of ended threads are kept alongside.
constexpr DWORD kResumefailed = static_cast<DWORD>(-1);
constexpr int64_t kFiletimeunit = 1000;  // 100 ns units to 100 µs units

// The last successful lookup. The pointer is reused only while gThreads.version still equals the
// version stored with it, since a changed table may have moved its entries.
struct Foundthread {
  Thread* thread = nullptr;
  uint32_t version = 0;
};
Foundthread gFoundthread;

// The thread that reported the pending exception: it ran until then, so nothing but the debugger holds it.
uint32_t gKnownrunnable;

struct Exitedthread {
  HANDLE handle;
  uint32_t threadid;
};
std::vector<Exitedthread> gExitedthreads;

bool Isknownrunnable(const Thread& thread) { return thread.threadid == gKnownrunnable && thread.suspensions == 0; }

// The items pointer is read once before the loop, so an action may change entries but must not add
// or remove any.
template <typename Action>
void Eachthread(Action action) {
  auto* threads = static_cast<Thread*>(gThreads.items);
  for (int i = 0; threads && i < gThreads.count; ++i) action(threads[i]);
}

int32_t Cputime(const FILETIME& time) {
  // 1.5 s of CPU time arrives as 15,000,000 units and is stored as 15,000.
  const int64_t units = (int64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime) / kFiletimeunit;
  return static_cast<int32_t>(units);
}

void Repaintthreads() {
  if (gThreadwindow.window) InvalidateRect(gThreadwindow.window, nullptr, FALSE);
}

}  // namespace

Thread* Findthread(uint32_t threadid) {
  if (threadid == 0) {
    gFoundthread = {};
    return nullptr;
  }
  Thread* thread = gFoundthread.thread;
  // A failed lookup is stored as null and never reused, so an unknown id is searched for again
  // each time.
  if (thread && gFoundthread.version == gThreads.version && thread->threadid == threadid) return thread;
  thread = static_cast<Thread*>(Findsorteddata(&gThreads, threadid));
  gFoundthread = {thread, gThreads.version};
  return thread;
}

// Returns the thread that ran before the call if exactly one did, otherwise the main thread, and 0
// for an empty table; the result need not be threadid.
uint32_t Runsinglethread(uint32_t threadid) {
  if (gThreads.items == nullptr || gThreads.count == 0) return 0;
  int running = 0;
  uint32_t lastrunning = 0;
  bool changed = false;
  Eachthread([&](Thread& thread) {
    if (thread.threadid == threadid) {
      if (Isknownrunnable(thread)) {
        ++running, lastrunning = thread.threadid;
        return;
      }
      DWORD previous = ResumeThread(thread.handle);
      if (previous == 0) ++running, lastrunning = thread.threadid;
      // Each resume lowers the share by one, below zero if others hold the thread: with a system
      // count of 2 and a share of 0, two calls end at -2, which Restoreallthreads pays back with
      // two suspensions.
      while (previous != 0 && previous != kResumefailed) {
        --thread.suspensions;
        changed = true;
        if (previous == 1) break;
        previous = ResumeThread(thread.handle);
      }
      return;
    }
    if (thread.suspensions > 0) return;  // already held by the debugger
    const DWORD previous = SuspendThread(thread.handle);
    if (previous == kResumefailed) return;
    if (previous == 0) ++running, lastrunning = thread.threadid;
    ++thread.suspensions;
    changed = true;
  });
  if (changed) Repaintthreads();
  return running == 1 ? lastrunning : gMainthreadid;
}

void Restoreallthreads() {
  bool runnable = false;
  // Runs as a separate pass so that a known thread late in the table already spares the earlier
  // ones their probe.
  Eachthread([&](const Thread& thread) { runnable = runnable || Isknownrunnable(thread); });
  Eachthread([&](Thread& thread) {
    for (; thread.suspensions < 0; ++thread.suspensions)
      if (SuspendThread(thread.handle) == kResumefailed) break;
    DWORD last = kResumefailed;
    for (; thread.suspensions > 0; --thread.suspensions) {
      last = ResumeThread(thread.handle);
      if (last == kResumefailed) break;
    }
    thread.suspensions = 0;
    // ResumeThread returns the count before the call, so 0 or 1 means that the thread runs now,
    // while 2 means that someone else still holds it.
    if (last != kResumefailed && last <= 1) {
      runnable = true;
      return;
    }
    // One thread known to run is enough; probing the others would cost two calls each.
    if (runnable || last != kResumefailed) return;
    const DWORD count = SuspendThread(thread.handle);
    if (count == kResumefailed) return;
    ResumeThread(thread.handle);
    if (count == 0) runnable = true;
  });
  if (runnable || gThreads.count == 0) return;
  MessageBoxA(gMainwindow,
              gThreads.count == 1 ? "Your program is suspended and can't run. Please resume main thread."
                                  : "All threads of debugged program are suspended. Please resume some if you want "
                                    "the program to run.",
              "Program suspended", MB_OK | MB_ICONWARNING);
  // Opened after the message so that the user can resume a thread there.
  Createthreadwindow();
}

void Knowrunnable(uint32_t threadid) { gKnownrunnable = threadid; }

decltype(&GetThreadTimes) Threadtimesfunction() {
  static decltype(&GetThreadTimes) function = nullptr;
  static bool bound = false;
  // Set before binding, so a system without the function is asked only once.
  if (!bound) {
    bound = true;
    Bindfunction(function, gKernel32 ? gKernel32 : GetModuleHandleA("kernel32.dll"), "GetThreadTimes");
  }
  return function;
}

int Updatethreadtimes() {
  const auto getthreadtimes = Threadtimesfunction();
  if (getthreadtimes == nullptr) return 0;
  int changed = 0;
  Eachthread([&](Thread& thread) {
    if (thread.handle == nullptr) return;
    FILETIME creation, exit, kernel, user;
    // -1 marks an unknown time: the Threads window leaves the cell blank and Comparethreads puts
    // it last.
    int32_t usertime = -1, systemtime = -1;
    if (getthreadtimes(thread.handle, &creation, &exit, &kernel, &user)) {
      usertime = Cputime(user);
      systemtime = Cputime(kernel);
    }
    if (usertime != thread.usertime || systemtime != thread.systemtime) changed = 1;
    thread.usertime = usertime;
    thread.systemtime = systemtime;
  });
  return changed;
}

void Keepexitedthreadhandle(HANDLE handle, uint32_t threadid) {
  if (handle && handle != PROCESS_PLACEHOLDER && handle != gCreatedthread) gExitedthreads.push_back({handle, threadid});
}

void Closeexitedthreadhandles() {
  if (gExitedthreads.empty()) return;
  DWORD(WINAPI * threadid)(HANDLE) = nullptr;
  // A handle that the system has closed names no thread now, or another object; it is left alone.
  if (Bindfunction(threadid, gKernel32, "GetThreadId"))
    for (const Exitedthread& exited : gExitedthreads)
      if (threadid(exited.handle) == exited.threadid) CloseHandle(exited.handle);
  // Forgotten even when GetThreadId could not be bound and nothing was closed, because a handle
  // value may name another object later.
  gExitedthreads.clear();
}
