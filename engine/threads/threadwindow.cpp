// The Threads window: how a row reads, what its menu offers and what each command does.
#include "engine/threads/threadwindow.h"

#include "base/text.h"
#include "codec/codenames/codenames.h"
#include "engine/listwindows/listwindow.h"
#include "engine/plugins/plugins.h"
#include "engine/session/session.h"
#include "engine/startup/startup.h"
#include "engine/threads/threads.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/dump.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/session.h"
#include "karveth/table.h"
#include "karveth/threads.h"

namespace {

// Shows the threads table as an MDI list and carries out the commands of its context menu.
// Createthreadwindow fills in the column layout once and opens or activates the window; its
// procedure then repaints through Drawthread, which queries suspend count, priority and last error
// afresh for each cell, while CPU times come from the entries that Updatethreadtimes refreshes. A
// menu goes from Buildmenu to Runcommand, which passes commands it does not know to the plug-ins.
// Rows are addressed in sorted order, so the selection is meaningful only against the current
// sort.
constexpr UINT_PTR kTimesTimer = 2;
constexpr UINT kTimesperiod = 500;
constexpr uint32_t kWindowmode =
    TABLEMODE_COPYMENU | TABLEMODE_SORTMENU | TABLEMODE_APPEARANCE | TABLEMODE_PLACEMENT | TABLEMODE_TOPMOST;
constexpr uint32_t kLasterrornt = 0x34;
constexpr uint32_t k9xlasterror = 0x60;
constexpr int kThousandths = 10000;  // time units per second

// The values index kColumnspecs and are also the criteria in Comparethreads, where 1, 2, 6 and 7
// stand for entry, data block, user time and system time. Moving a column means changing the cases
// there too.
enum Column { kIdent, kEntry, kDatablock, kLasterror, kStatus, kPriority, kUsertime, kSystemtime, kColumns };

struct Columnspec {
  const char* title;
  int width;
  uint8_t mode;
};
// Last error, Status and Priority are read from the live process while drawing and are not stored
// in the entry, so Comparethreads has no case for them; these are the columns marked
// COLUMNMODE_FLAT.
constexpr Columnspec kColumnspecs[kColumns] = {
    {"Ident", 16, 0},  // wide enough for the main thread's "%08X (main)"
    {"Entry", 9, 0},
    {"Data block", 11, 0},
    {"Last error", 18, COLUMNMODE_FLAT},
    {"Status", 10, COLUMNMODE_FLAT},
    {"Priority", 9, COLUMNMODE_FLAT},
    {"User time", 12, 0},
    {"System time", 12, 0},
};

// Ids not listed here go to the plug-ins. The priorities take one id per entry of kPriorities, so
// three more entries would fit before kOpenincpu.
enum Command : UINT {
  kActualize = 1,
  kSuspend = 2,
  kResume = 3,
  kPriorityfirst = 11,  // .. 17
  kOpenincpu = 21,
  kDumpdatablock = 22,
  kKill = 31,
};

struct Priorityitem {
  const char* name;
  int priority;
};
// The position gives the command id: "High" at index 4 is command 15. Buildmenu and Runcommand
// both rely on this order.
constexpr Priorityitem kPriorities[] = {
    {"Idle", THREAD_PRIORITY_IDLE},
    {"Lowest", THREAD_PRIORITY_LOWEST},
    {"Low", THREAD_PRIORITY_BELOW_NORMAL},
    {"Normal", THREAD_PRIORITY_NORMAL},
    {"High", THREAD_PRIORITY_ABOVE_NORMAL},
    {"Highest", THREAD_PRIORITY_HIGHEST},
    {"Time critical", THREAD_PRIORITY_TIME_CRITICAL},
};

// Indexed by the result of Classifythread, so the order must match the THREADSTATUS_ values.
constexpr const char* kStatusnames[] = {"Active", "Traced", "Paused", "Suspended"};

// Suspends and at once resumes the thread, to learn its suspend count; a failed probe reads as running.
int Probe(const Thread& thread) {
  const DWORD count = SuspendThread(thread.handle);
  if (count == static_cast<DWORD>(-1)) return 0;
  ResumeThread(thread.handle);
  // This is the count from before the probe, so the probe's own suspension is not included.
  return static_cast<int>(count);
}

int Drawtime(std::span<char> text, int32_t time) {
  // Returning no characters leaves the cell blank for an unknown time. A time of 15,000 reads as
  // "1.5000 s", padded on the left.
  if (time < 0) return 0;
  return Formattext(text, "%4i.%04i s", time / kThousandths, time % kThousandths);
}

int Drawthread(char* textbuffer, char*, int* flags, void* item, int column) {
  const auto& thread = *static_cast<Thread*>(item);
  const std::span<char> text(textbuffer, TEXTLEN);
  switch (column) {
    case kIdent:
      if (thread.threadid != gMainthreadid) return Formattext(text, "%08X", thread.threadid);
      *flags = DRAWFLAG_HILITE;
      return Formattext(text, "%08X (main)", thread.threadid);
    case kEntry: return Formattext(text, "%08X", thread.entry);
    case kDatablock: return Formattext(text, "%08X", thread.datablock);
    case kLasterror: {
      // The field lies at a different offset in the thread's data block on the 9x platform.
      const uint32_t offset = gPlatform == PLATFORM_WIN9X ? k9xlasterror : kLasterrornt;
      uint32_t error = 0;
      // Without a process, or when fewer than all 4 bytes can be read, the cell stays blank rather
      // than showing a misleading error 0.
      if (gProcessid == 0 || Readmemory(&error, thread.datablock + offset, 4, MEMMODE_USER | MEMMODE_SILENT) != 4)
        return 0;
      if (const char* name = Findcodename(CODESLOT_ERRORS, error)) return Formattext(text, "%s (%08X)", name, error);
      return Formattext(text, "%08X", error);
    }
    case kStatus:
      // Tested before the probe, so the threads of a finished process are not suspended and
      // resumed for nothing.
      if (gRunstatus == RUNSTATUS_TERMINATED) return Copytext(text, "Finished");
      return Copytext(text, kStatusnames[Classifythread(Probe(thread), thread.suspensions)]);
    case kPriority: {
      const int priority = GetThreadPriority(thread.handle);
      const DWORD priorityclass = GetPriorityClass(gProcesshandle);
      // A base value for the process class, followed by the thread's relative priority with its
      // sign split off: a normal process with an above-normal thread reads "8 + 1", a below-normal
      // one "8 - 1". Classes other than the three named show 8.
      const int classvalue = priorityclass == IDLE_PRIORITY_CLASS       ? 4
                             : priorityclass == HIGH_PRIORITY_CLASS     ? 13
                             : priorityclass == REALTIME_PRIORITY_CLASS ? 24
                                                                        : 8;
      return Formattext(text, "%3i %c %i", classvalue, priority < 0 ? '-' : '+', priority < 0 ? -priority : priority);
    }
    case kUsertime: return Drawtime(text, thread.usertime);
    case kSystemtime: return Drawtime(text, thread.systemtime);
    default: return 0;
  }
}

Thread* Selectedthread() { return static_cast<Thread*>(Getsortedbyselection(&gThreads, gThreads.selectedrow)); }

void Refreshtimes(HWND window) {
  if (Updatethreadtimes()) InvalidateRect(window, nullptr, FALSE);
}

void Killthread(const Thread& thread) {
  const bool main = thread.threadid == gMainthreadid;
  const Text text =
      main ? Text(
                 "You are going to kill the main thread. In many cases, this will make the debugged application "
                 "unusable. Also note that all unsaved information ih this thread will be lost, thread's stack will "
                 "not be deallocated and loaded DLLs will receive no notification. Are you sure?")
           : Formatted(
                 "You are going to kill thread %08X. Note that all unsaved information ih this thread will be "
                 "lost, thread's stack will not be deallocated and loaded DLLs will receive no notification. "
                 "Are you sure?",
                 thread.threadid);
  // For the main thread the second button, No, is the default, so that pressing Enter by reflex
  // does not kill it.
  const UINT style = MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL | (main ? MB_DEFBUTTON2 : 0);
  if (MessageBoxA(gMainwindow, text.c_str(), "About to kill the thread", style) == IDYES)
    TerminateThread(thread.handle, 0);
}

// Carries out a menu command; false when nobody handled it.
bool Runcommand(UINT command, Thread* thread) {
  // Reporting success is enough here: the caller repaints, and painting reads everything anew.
  if (command == kActualize) return true;
  if (thread == nullptr) return Pluginmenucommand(ORIGIN_THREADS, command, nullptr) != 0;
  switch (command) {
    case kSuspend:
      // Left out of thread->suspensions on purpose of the accounting: it counts as someone else's,
      // so the status reads Suspended and Restoreallthreads does not undo it.
      SuspendThread(thread->handle);
      // Otherwise Restoreallthreads could take this thread as running without probing it and omit
      // the warning that the whole program is suspended.
      Knowrunnable(0);
      return true;
    // Takes off one level and leaves the debugger's share alone: system 2 with share 1 becomes 1
    // with 1, which turns Suspended into Paused.
    case kResume: ResumeThread(thread->handle); return true;
    case kOpenincpu: Setcpu(thread->threadid, 0, 0, 0, CPUMODE_PUSHCODEPLACE | CPUMODE_VIEWBYCOMMAND); return true;
    case kDumpdatablock:
      Listmemory();
      // The dump covers the whole block that holds the data block; when no block is found, no
      // window opens, yet the command counts as handled.
      if (const Memoryblock* block = Findmemory(thread->datablock))
        Createdumpwindow(nullptr, block->base, block->size, block->base, DUMP_ADDRESS, nullptr);
      return true;
    case kKill: Killthread(*thread); return true;
    default:
      if (command >= kPriorityfirst && command < kPriorityfirst + std::size(kPriorities)) {
        SetThreadPriority(thread->handle, kPriorities[command - kPriorityfirst].priority);
        return true;
      }
      return Pluginmenucommand(ORIGIN_THREADS, command, thread) != 0;
  }
}

HMENU Buildmenu(Thread* thread) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, kActualize, "&Actualize");
  const bool live = gRunstatus != RUNSTATUS_TERMINATED;
  if (thread && live) {
    // Only suspensions by others decide the item. A thread that just the debugger holds, system 1
    // and share 1, gives 0 and is offered Suspend; system 1 with share 0 gives 1 and is offered
    // Resume.
    const bool held = Probe(*thread) - thread->suspensions != 0;
    AppendMenuA(menu, MF_STRING, held ? kResume : kSuspend, held ? "&Resume" : "&Suspend");
  }
  if (thread) {
    HMENU priorities = CreatePopupMenu();
    for (size_t i = 0; i < std::size(kPriorities); ++i)
      AppendMenuA(priorities, MF_STRING, kPriorityfirst + i, kPriorities[i].name);
    // Once attached, the submenu belongs to the menu and is destroyed along with it.
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(priorities), "Set &priority");
    AppendMenuA(menu, MF_STRING, kOpenincpu, "&Open in CPU");
    AppendMenuA(menu, MF_STRING, kDumpdatablock, "&Dump thread data block");
    if (live) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuA(menu, MF_STRING, kKill, "&Kill thread");
    }
  }
  return menu;
}

LRESULT CALLBACK Threadwindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      // Without GetThreadTimes there is nothing to poll, so no timer is started.
      if (Threadtimesfunction()) SetTimer(window, kTimesTimer, kTimesperiod, nullptr);
      break;
    case WM_DESTROY: KillTimer(window, kTimesTimer); break;
    case WM_TIMER:
      if (wparam != kTimesTimer) break;
      Refreshtimes(window);
      return 0;
    case WM_PAINT:
      // The result is ignored because the cells are about to be drawn anyway; invalidating from
      // here would cause one paint after another.
      Updatethreadtimes();
      Painttable(window, &gThreadwindow, Drawthread);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: Refreshtimes(window); break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      // The table takes its navigation keys first; only keys it does not use are offered to
      // plug-ins as shortcuts, along with the selected thread.
      if (Tablefunction(&gThreadwindow, window, message, wparam, lparam)) return 0;
      int shift = 0, ctrl = 0;
      Getkeymodifiers(message, lparam, &shift, &ctrl);
      Callpluginshortcut(ORIGIN_THREADS, ctrl, message == WM_SYSKEYDOWN, shift, static_cast<int>(wparam),
                         Selectedthread());
      return 0;
    }
    case TWM_FOLLOW:
      // Sorted first because Selectedthread resolves the selected row through the sort order.
      Sortsorteddata(&gThreads, gThreads.criterion);
      if (Thread* thread = Selectedthread()) Runcommand(kOpenincpu, thread);
      return 1;
    case TWM_CLOSING: gRestorewindows |= RESTORE_THREADS; return 0;
    case TWM_REDRAW: InvalidateRect(window, nullptr, FALSE); return 0;
    case TWM_MENU: {
      Thread* thread = Selectedthread();
      const UINT command = Tracklistmenu(gThreadwindow, window, Buildmenu(thread), ORIGIN_THREADS, thread);
      // A command of 0 means that nothing was chosen. A handled one may have changed status or
      // priority, which only a repaint shows.
      if (command != 0 && Runcommand(command, thread)) InvalidateRect(window, nullptr, FALSE);
      return 0;
    }
    default: break;
  }
  return Defaultlistproc(gThreadwindow, window, message, wparam, lparam);
}

}  // namespace

HWND Createthreadwindow() {
  Tablewindow& table = gThreadwindow;
  // Zero columns marks the first call; later calls keep the bar as it is.
  if (table.bar.columns == 0) {
    table.bar.columns = kColumns;
    for (int i = 0; i < kColumns; ++i) {
      // The titles are string literals behind the cast, so nothing may write through these
      // pointers.
      table.bar.title[i] = const_cast<char*>(kColumnspecs[i].title);
      table.bar.defaultwidth[i] = kColumnspecs[i].width;
      table.bar.mode[i] = kColumnspecs[i].mode;
    }
    table.mode = kWindowmode;
  }
  if (table.window) {
    InvalidateRect(table.window, nullptr, FALSE);
  } else if (Registerkxclass(THREADWINDOW_CLASS, "ICO_THREAD", Threadwindowproc) != 0) {
    return nullptr;
  }
  HWND window = Quicktablewindow(&table, 10, 7, THREADWINDOW_CLASS, "Threads");
  if (window) {
    // Reached for a new window and for one already open, so calling this again brings the existing
    // window to the front.
    SendMessageA(gMdiclient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
    SetFocus(window);
  }
  return window;
}
