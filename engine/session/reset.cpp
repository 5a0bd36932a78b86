// Beginning a session with empty tables, and ending one by closing the debuggee.
#include <cstring>
#include <utility>
#include <vector>

#include "analysis/callpairs/callpairs.h"
#include "analysis/callstack/callstack.h"
#include "analysis/debuginfo/debuginfo.h"
#include "analysis/debuginfo/scopes.h"
#include "analysis/names/nametable.h"
#include "analysis/references/refkeys.h"
#include "base/handle.h"
#include "base/range.h"
#include "base/text.h"
#include "codec/codenames/codenames.h"
#include "codec/known/database.h"
#include "codec/known/known.h"
#include "engine/breakpoints/hittrace.h"
#include "engine/breakpoints/int3.h"
#include "engine/breakpoints/memory.h"
#include "engine/calldll/calldll.h"
#include "engine/listwindows/rowtexts.h"
#include "engine/mainloop/events.h"
#include "engine/mainloop/mainloop.h"
#include "engine/memory/memory.h"
#include "engine/memory/memorymap.h"
#include "engine/modules/modules.h"
#include "engine/plugins/plugins.h"
#include "engine/registers/context.h"
#include "engine/registers/debugregisters.h"
#include "engine/runcontrol/runcontrol.h"
#include "engine/runtrace/profile.h"
#include "engine/session/runstate.h"
#include "engine/session/session.h"
#include "engine/startup/startup.h"
#include "engine/threads/threads.h"
#include "karveth/analysis.h"
#include "karveth/breakpoints.h"
#include "karveth/callstack.h"
#include "karveth/calltree.h"
#include "karveth/cpu.h"
#include "karveth/debuginfo.h"
#include "karveth/dump.h"
#include "karveth/infowindows.h"
#include "karveth/known.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/patches.h"
#include "karveth/platform.h"
#include "karveth/run.h"
#include "karveth/runtrace.h"
#include "karveth/search.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"
#include "karveth/table.h"
#include "karveth/threads.h"
#include "karveth/userdata.h"
#include "views/cpu/cpu.h"
#include "views/dump/history.h"
#include "views/handles/handlenames.h"
#include "views/windows/windowtree.h"

extern int gWarnterminate;  // the option "Warn when terminating process"

namespace {

struct Sessiontable {
  Sorteddata* table;
  const char* title;
  uint32_t itemsize;
  int capacity;
  Sortcallback* sort;
  Destroycallback* destroy;
  int criterion;
};

const Sessiontable kTables[] = {
    {&gDllhandles, "Table of DLL handles", sizeof(Dllhandle), 256, nullptr, Closedllhandle, 0},
    {&gModules, "Table of modules", sizeof(Module), 256, Comparemodules, Unloadmodule, 0},
    {&gThreads, "Table of threads", sizeof(Thread), 8, Comparethreads, nullptr, 0},
    {&gMemory, "Table of allocated memory", sizeof(Memoryblock), 512, Comparememoryblocks, Destroymemoryblock, 0},
    {&gHeap, "Heap table", sizeof(Heapblock), 512, Compareheapblocks, nullptr, 0},
    {&gBreakpoints, "Table of breakpoints", sizeof(Breakpoint), 64, nullptr, Destroybreakpoint, 0},
    {&gReferences, "Table of references", sizeof(Reference), 1024, Comparereferences, nullptr, 0},
    {&gProfile, "Profile", sizeof(Profileitem), 1024, Compareprofileitems, nullptr, 0},
    {&gSourcefiles, "Table of source files", sizeof(Sourcefileitem), 128, Comparesourcefiles, nullptr, 0},
    {&gProcedures, "Procedure data", sizeof(Proceduredata), 1024, nullptr, nullptr, 0},
    {&gSwitches, "Switch data", sizeof(Switchdata), 1024, nullptr, nullptr, 0},
    {&gWindows, "Table of windows", sizeof(Windowitem), 256, Comparewindows, nullptr, 2},
    {&gHandles, "Table of handles", sizeof(Handleitem), 256, Comparehandles, nullptr, 1},
    {&gCallstack, "Call stack", sizeof(Callstackitem), 256, nullptr, nullptr, 0},
    {&gCalltree, "Call tree", sizeof(Calltreeitem), 256, nullptr, nullptr, 0},
    {&gPatches, "List of patches", sizeof(Patchitem), 64, nullptr, nullptr, 0},
    {&gAnalysishints, "Analysis hints", sizeof(Analysishint), 256, nullptr, nullptr, 0},
    {&gSehchain, "SEH chain", sizeof(Sehitem), 64, nullptr, nullptr, 0},
};

constexpr char kAllnames[MODULE_SHORTNAMELEN] = {'a', 'l', 'l', ' ', 'm', 'o', 'd', 's'};
constexpr DWORD kPassexception = 0x80010001;  // DBG_EXCEPTION_NOT_HANDLED
constexpr DWORD kRoundms = 5000;
constexpr DWORD kWaitms = 100;
constexpr int kTerminatedreason = 2;

template <typename Action>
void Eachthread(Action action) {
  auto* threads = static_cast<Thread*>(gThreads.items);
  for (int i = 0; threads && i < gThreads.count; ++i) action(threads[i]);
}

void Resetallnames() {
  if (gAllnames.nameswindow.window) {
    Destroymdichild(gAllnames.nameswindow.window);
    gAllnames.nameswindow.window = nullptr;
  }
  Destroysorteddata(&gAllnames.nameswindow.rows);
  std::memcpy(gAllnames.shortname, kAllnames, sizeof kAllnames);
  gAllnames.base = 0;
  gAllnames.size = 0xFFFFFFFF;
}

void Clearsessionstate() {
  for (Hardbpslot& slot : gHardbp) slot = {};
  gMainbase = 0;
  gExitthreadaddress = gExitprocessaddress = 0;
  Forgetmembreakpoint();
  gMembpchanged = 0;
  Clearrunstate();
  gProcessready = 0;
  gModuleslisted = 0;
  gModuleschanged = 0;
  gMemorystale = 0;
  Forgetdescriptors();
}

bool Isexitevent() {
  return gDebugevent.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT && gDebugevent.dwProcessId == gProcessid;
}

void Continuepending() {
  const DWORD status = gPending == PENDING_PASS ? kPassexception : DBG_CONTINUE;
  ContinueDebugEvent(gDebugevent.dwProcessId, gDebugevent.dwThreadId, status);
  gPending = PENDING_NONE;
}

// Waits for the debuggee's exit, asking every five seconds whether to go on. True when the exit came.
bool Drainuntilexit() {
  for (;;) {
    const DWORD start = GetTickCount();
    do {
      if (gPending == PENDING_EVENT || gPending == PENDING_EXCEPTION || gPending == PENDING_PASS) {
        if (Isexitevent()) {
          gRunstatus = RUNSTATUS_TERMINATED;
          Setstatus(RUNSTATUS_TERMINATED);
          Message(0, "Process terminated");
          Callpluginpaused(kTerminatedreason, 0, nullptr, &gDebugevent);
          return true;
        }
        Continuepending();
      }
      if (WaitForDebugEvent(&gDebugevent, kWaitms)) gPending = PENDING_PASS;
    } while (GetTickCount() - start <= kRoundms);
    const int answer = MessageBoxA(
        gMainwindow,
        "Karveth requested termination of debugged process but received no confirmation within 5 seconds. Do you "
        "want to wait for another 5 seconds? (If you answer No, the stability of Karveth is not guaranteed and you "
        "may want to restart it).",
        "Process still active", MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL);
    if (answer != IDYES) {
      Message(0, "Process left in unknown state");
      return false;
    }
  }
}

void Closehandle(HANDLE& handle) {
  if (handle && handle != PROCESS_PLACEHOLDER) CloseHandle(handle);
  handle = nullptr;
}

// A handle of the debuggee's process or of one of its threads that a debug event gave, with the id of its object.
struct Eventhandle {
  HANDLE handle;
  DWORD id;
  bool process;
};

// The handles that the debug events gave for the process and its threads; those that Karveth opened itself are not
// among them.
std::vector<Eventhandle> Eventhandles() {
  std::vector<Eventhandle> handles;
  auto given = [](HANDLE handle) {
    return handle && handle != PROCESS_PLACEHOLDER && handle != gCreatedprocess && handle != gCreatedthread;
  };
  if (given(gProcesshandle)) handles.push_back({gProcesshandle, gProcessid, true});
  Eachthread([&](const Thread& thread) {
    if (given(thread.handle)) handles.push_back({thread.handle, thread.threadid, false});
  });
  return handles;
}

// Windows closes the handles of its debug events once the exit event is continued; Wine leaves them open. A handle
// that still names its process or thread after that is closed here, one that the system closed is left alone.
void Closeleftoverhandles(const std::vector<Eventhandle>& handles) {
  DWORD(WINAPI * processid)(HANDLE) = nullptr;
  DWORD(WINAPI * threadid)(HANDLE) = nullptr;
  if (!Bindfunction(processid, gKernel32, "GetProcessId") || !Bindfunction(threadid, gKernel32, "GetThreadId")) return;
  for (const Eventhandle& given : handles) {
    const DWORD named = given.process ? processid(given.handle) : threadid(given.handle);
    if (named == given.id) CloseHandle(given.handle);
  }
}

// Until the system reports the new process, the debugger holds only the handle that CreateProcess gave (none when
// it attached): terminating must not wait for that report. The second value says whether the handle is ours to
// close.
std::pair<HANDLE, bool> Terminationhandle() {
  if (gProcesshandle && gProcesshandle != PROCESS_PLACEHOLDER) return {gProcesshandle, false};
  if (gCreatedprocess) return {gCreatedprocess, false};
  return {OpenProcess(PROCESS_TERMINATE, FALSE, gProcessid), true};
}

}  // namespace

int Resetsession() {
  bool failed = false;
  Closecalldlldialog();
  for (const Sessiontable& entry : kTables) {
    if (Createsorteddata(entry.table, entry.title, entry.itemsize, entry.capacity, entry.sort, entry.destroy) != 0)
      failed = true;
    entry.table->criterion = entry.criterion;
  }
  if (Createnametable() != 0) failed = true;
  if (Createlinetable() != 0) failed = true;
  Clearcallstackcaches();
  Freedebugscopes();
  Discardknowndata();
  Deletecallpairs(0, 0xFFFFFFFF);
  Resetallnames();
  Loadknownresource();
  Loadfunctiondescriptions("common", nullptr);
  Clearsessionstate();
  Lockcpustack(0);
  Clearpendingbreakpoints();
  Clearcpuhistory();
  Cleardumphistory();
  Deleteruntrace();
  Discardquicknames();
  Callpluginreset();
  Clearprofile();
  Findmodule(0);
  Findmemory(0);
  Findthread(0);
  Readcommand(0, nullptr);
  return failed ? 1 : 0;
}

int Closeprocess(int warn) {
  if (gProcessid == 0) return 0;
  gJitprocessid = 0;
  gJitevent = nullptr;
  const bool ended = gRunstatus == RUNSTATUS_TERMINATED;
  if (!ended) {
    if (warn && gWarnterminate) {
      const Text question = Formatted(
          "Process '%s' is active. If you terminate it now, process will be unable to clean up and write unsaved data "
          "to disk. Do you really want to terminate active process?\n\nNote: you can permanently disable this warning "
          "in Options | Security.",
          gExepath);
      if (MessageBoxA(gMainwindow, question.c_str(), "Process still active",
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TASKMODAL) != IDYES)
        return 1;
    }
    Eachthread([](Thread& thread) {
      DWORD previous;
      do previous = ResumeThread(thread.handle);
      while (previous != 0 && previous != static_cast<DWORD>(-1));
      PostThreadMessageA(thread.threadid, WM_NULL, 0, 0);
    });
  }
  Deletesorteddatarange(&gModules, 0, 0xFFFFFFFF);
  if (!ended) {
    const auto [handle, opened] = Terminationhandle();
    const bool terminated = handle && TerminateProcess(handle, 0);
    const DWORD error = terminated ? ERROR_SUCCESS : GetLastError();
    if (opened && handle) CloseHandle(handle);
    if (!terminated) {
      const char* name = Findcodename(CODESLOT_ERRORS, error);
      const Text code =
          name ? Text(name) : Formatted("%08X (%li.)", static_cast<unsigned>(error), static_cast<long>(error));
      Error("Unable to terminate process '%s'. Operating system reports error %s", gExepath, code.c_str());
      return -1;
    }
    Setstatus(RUNSTATUS_CLOSING);
    const HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    Drainuntilexit();
    SetCursor(previous);
  }
  const std::vector<Eventhandle> given = Eventhandles();
  Deletesorteddatarange(&gThreads, 0, 0xFFFFFFFF);
  // The exit event is continued whatever the handler recorded of it.
  if (gRunstatus == RUNSTATUS_TERMINATED && Isexitevent()) {
    ContinueDebugEvent(gDebugevent.dwProcessId, gDebugevent.dwThreadId, DBG_CONTINUE);
    Closeleftoverhandles(given);
  }
  Closeexitedthreadhandles();
  gPending = PENDING_NONE;
  Closehandle(gCreatedthread);
  Closehandle(gCreatedprocess);
  gProcesshandle = nullptr;
  gProcessid = 0;
  gMainthreadhandle = nullptr;
  gMainthreadid = 0;
  gExepath[0] = '\0';
  gRunmode = RUNMODE_NONE;
  if (gDbghelp && gSymprocess) {
    BOOL(WINAPI * cleanup)(HANDLE) = nullptr;
    if (Bindfunction(cleanup, gDbghelp, "SymCleanup")) cleanup(gSymprocess);
  }
  gSymprocess = nullptr;
  Setcpu(0, 0, 0, 0, 0);
  Clearprofile();
  if (gMainwindow) SetWindowTextA(gMainwindow, "Karveth");
  Setstatus(RUNSTATUS_READY);
  return 0;
}
