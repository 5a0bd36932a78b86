#include "engine/mainloop/events.h"

#include <optional>
#include <string_view>

#include "base/range.h"
#include "base/text.h"
#include "codec/walk/codebytes.h"
#include "engine/breakpoints/hittrace.h"
#include "engine/breakpoints/memory.h"
#include "engine/calldll/calldll.h"
#include "engine/events/handler.h"
#include "engine/listwindows/listwindows.h"
#include "engine/mainloop/mainloop.h"
#include "engine/memory/memory.h"
#include "engine/memory/memorymap.h"
#include "engine/modules/modules.h"
#include "engine/opening/opening.h"
#include "engine/plugins/plugins.h"
#include "engine/registers/registers.h"
#include "engine/runcontrol/runcontrol.h"
#include "engine/runtrace/conditions.h"
#include "engine/runtrace/record.h"
#include "engine/session/runstate.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "engine/startup/startup.h"
#include "engine/threads/threads.h"
#include "framework/statusline/statusline.h"
#include "karveth/analyser.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/dump.h"
#include "karveth/infowindows.h"
#include "karveth/log.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/opening.h"
#include "karveth/platform.h"
#include "karveth/run.h"
#include "karveth/session.h"
#include "karveth/table.h"
#include "karveth/threads.h"
#include "views/cpu/cpu.h"
#include "views/handles/handles.h"
#include "views/windows/windows.h"

int gMembpatevent;
int gMembpchanged;
uint32_t gLasteventtime;

namespace {

constexpr uint32_t kWakeupdelay = 100;
constexpr DWORD kNothandled = 0x80010001;
constexpr uint32_t kSystemhalf = 0x80000000;  // addresses of the 9x system above it belong to no program
constexpr int kStopcpumode = int(CPUMODE_PUSHCODEPLACE) | int(CPUMODE_VIEWBYCOMMAND);
constexpr int kCentredcpumode = kStopcpumode | int(CPUMODE_CENTRE);
constexpr int kPausereasonlimit = 224;

bool Isexception(const DEBUG_EVENT& event) { return event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT; }

bool Isfirstchanceexception(const DEBUG_EVENT& event) {
  return Isexception(event) && event.u.Exception.dwFirstChance;
}

uint32_t Exceptionaddress(const DEBUG_EVENT& event) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(event.u.Exception.ExceptionRecord.ExceptionAddress));
}

// A process that is not the debuggee gets its event back untouched.
void Passforeignevent(const DEBUG_EVENT& event) {
  Addtolist(0, LOGHILITE_NORMAL, "Event %08lX from different process (ID %08lX)", event.dwDebugEventCode,
            event.dwProcessId);
  ContinueDebugEvent(event.dwProcessId, event.dwThreadId, Isfirstchanceexception(event) ? kNothandled : DBG_CONTINUE);
}

void Refreshwindowlists() {
  if (gWinwindow.window) Updatewindowlist();
  if (gHandlewindow.window) Updatehandlelist();
}

// The memory map need not be rebuilt after a single-threaded step that ended where it was meant to.
bool Smartupdateapplies() {
  return gSmartupdate && gThreads.count == 1 && gRunto != 0 && Isexception(gDebugevent) &&
         Exceptionaddress(gDebugevent) == gRunto;
}

bool Isreturncommand(uint32_t eip) {
  uint8_t command[16];
  if (Readcommand(eip, command) == 0) return false;
  constexpr uint8_t kRetmask = 0xF6, kRet = 0xC2;  // RETN and RETF, with or without a count
  return (command[0] & kRetmask) == kRet || command[0] == kIret;
}

bool Isinusercode(uint32_t eip) {
  const Module* module = Findmodule(eip);
  return !module || module->systemdll == 0;
}

void Showstop(Registers* registers) {
  if (!Callpluginpaused(static_cast<int>(gPausereason), 0, registers, &gDebugevent)) {
    Setcpu(gDebugevent.dwThreadId, 0, 0, 0, kCentredcpumode);
    Broadcast(TWM_REDRAW, 0, 0);
    SetForegroundWindow(gMainwindow);
  }
}

// Execute till return: the return command is reached. Returns true when the pass ends here.
bool Reachedreturn(int& result, Registers* registers) {
  if (gRunmode != RUNMODE_TILLRETURN || !registers || !Isreturncommand(registers->eip)) return false;
  if (!gAutoreturn) {
    if (result > 0) result = EVENTRESULT_STOP;
    Animate(RUNMODE_NONE);
    return false;
  }
  Addtoruntrace(registers, 0);
  gContinuedbreaks++;
  if (Go(0, 0, STEPMODE_OVER, 0, 1) == 0) {
    Animate(RUNMODE_TILLRETURNDONE);
    return true;
  }
  Animate(RUNMODE_NONE);
  Readsseregisters();
  Setstatus(RUNSTATUS_PAUSED);
  Showstop(registers);
  return true;
}

void Reacheduser(int& result, Registers* registers) {
  if (gRunmode != RUNMODE_TILLUSER || !registers || !Isinusercode(registers->eip)) return;
  if (result > 0) result = EVENTRESULT_STOP;
  Animate(RUNMODE_NONE);
}

void Terminated(Registers* registers) {
  // The ended process has no memory left: the CPU panes let go of the blocks they showed.
  Listmemory();
  Validatecpupanes();
  Refreshwindowlists();
  if (registers) Addtoruntrace(registers, 0);
  Setcpu(gDebugevent.dwThreadId, 0, 0, 0, kStopcpumode);
  Broadcast(TWM_REDRAW, 0, 0);
  SetForegroundWindow(gMainwindow);
  gContinuedbreaks = 0;
  gHittracehit = 0;
  Setstatus(RUNSTATUS_TERMINATED);
  Callpluginpaused(PAUSEREASON_TERMINATED, 0, nullptr, &gDebugevent);
}

// Offers each non-empty line of the breakpoint's command text to the plug-ins.
void Runbreakpointcommands(Registers* registers) {
  char text[TEXTLEN];
  if (!registers || Findname(registers->eip, NAMETYPE_BPCOMMANDS, text) <= 0) return;
  std::string_view rest(text);
  while (!rest.empty()) {
    const size_t start = rest.find_first_not_of("\r\n ");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const size_t end = rest.find_first_of("\r\n");
    char line[TEXTLEN];
    Copytext(line, rest.substr(0, end));
    if (line[0]) Callplugincommand(0, registers, line);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end);
  }
}

// The loader of a debugged DLL pauses at its ready address once the DLL's entry returned: show the DLL's code.
void Finishdllinitialization(uint32_t eip) {
  const Loaderfacts loader = Readloaderblock();
  if (!loader.readable || loader.readyaddress == 0 || loader.readyaddress != eip) return;
  Listmodules();
  Listmemory();
  if (Module* dll = Findmodule(loader.dllbase); dll && dll->base == loader.dllbase) {
    gLoadeddll = dll->base;
    Setcpu(0, dll->codebase, 0, 0, kStopcpumode);
    if (gAutoanalyse && !Finddecode(dll->codebase, nullptr)) Analysecode(dll);
  }
  Message(0, "Initialization of debugged DLL finished");
}

// While tracing, commands that the user excluded from the run trace run through in one step. True when that step
// was issued.
bool Skipexcludedcode(Registers* registers) {
  switch (gRunmode) {
    case RUNMODE_ANIMATEINTO:
    case RUNMODE_ANIMATEOVER:
    case RUNMODE_TILLRETURN:
    case RUNMODE_TILLUSER:
    case RUNMODE_TRACEINTO:
    case RUNMODE_TRACEOVER: break;
    default: return false;
  }
  uint32_t left = 0;
  const uint8_t* flags = Findhittrace(registers->eip, nullptr, &left);
  if (!flags || !(flags[0] & HITTRACEBYTE_SKIP)) return false;
  uint32_t count = 0;
  while (count < left && (flags[count] & HITTRACEBYTE_SKIP)) count++;
  if (count >= left) return false;
  if (Go(0, registers->eip + count, STEPMODE_SKIP, 0, 1) == 0) {
    Addtoruntrace(registers, 1);
    return true;
  }
  Animate(RUNMODE_NONE);
  return false;
}

// Animating and tracing stop where one of the run trace's pause conditions holds.
void Checktracepause(Registers* registers) {
  switch (gRunmode) {
    case RUNMODE_ANIMATEINTO:
    case RUNMODE_ANIMATEOVER:
    case RUNMODE_TRACEINTO:
    case RUNMODE_TRACEOVER: break;
    default: return;
  }
  const std::optional<Text> reason = Tracepausereason(*registers);
  if (!reason) return;
  Setcpu(gDebugevent.dwThreadId, 0, 0, 0, kCentredcpumode);
  Message(registers->eip, "Conditional pause: %.*s", kPausereasonlimit, reason->c_str());
  if (!gPausemessage[0]) {
    Formattext(gPausemessage, "Pause: %.*s", kPausereasonlimit, reason->c_str());
    Addruntracemessage(gPausemessage);
  }
  Animate(RUNMODE_NONE);
}

bool Isfinalmode(int mode) {
  return mode == RUNMODE_NONE || mode == RUNMODE_ANIMATEINTO || mode == RUNMODE_ANIMATEOVER || mode == RUNMODE_STOP;
}

// A stop: in a run mode the next step is issued, else the debuggee pauses.
void Stopped(Registers* registers) {
  if (!Isfinalmode(gRunmode)) {
    gContinuedbreaks++;
  } else {
    if (gMemorystale) {
      Listmemory();
      Refreshwindowlists();
    }
    Readsseregisters();
    Setcpu(gDebugevent.dwThreadId, 0, 0, 0, kStopcpumode);
    if (gDebuggingdll && registers) Finishdllinitialization(registers->eip);
    Broadcast(TWM_REDRAW, 0, 0);
    gContinuedbreaks = 0;
    gHittracehit = 0;
  }
  if (registers && Skipexcludedcode(registers)) return;
  if (registers) Checktracepause(registers);
  if (registers) Addtoruntrace(registers, 0);

  switch (gRunmode) {
    case RUNMODE_ANIMATEINTO:
    case RUNMODE_TRACEINTO:
      if (Go(0, 0, STEPMODE_INTO, 0, 1) != 0) Animate(RUNMODE_NONE);
      break;
    case RUNMODE_ANIMATEOVER:
    case RUNMODE_TRACEOVER:
      if (Go(0, 0, STEPMODE_OVER, 0, 1) != 0) Animate(RUNMODE_NONE);
      break;
    case RUNMODE_TILLRETURN:
    case RUNMODE_TILLUSER:
      if (Go(0, 0, STEPMODE_OVER, 0, 0) != 0) Animate(RUNMODE_NONE);
      break;
    case RUNMODE_TILLRETURNDONE:
      Animate(RUNMODE_NONE);
      Readsseregisters();
      Setcpu(gDebugevent.dwThreadId, 0, 0, 0, kCentredcpumode);
      Infoline("Return from subroutine");
      break;
    case RUNMODE_STOP: Animate(RUNMODE_NONE); break;
  }
  if (gRunmode != RUNMODE_NONE) return;

  // While the user looks, a plug-in may suspend the event thread itself: the next resume probes it again.
  Knowrunnable(0);
  Setstatus(RUNSTATUS_PAUSED);
  if (!Callpluginpaused(static_cast<int>(gPausereason), 0, registers, &gDebugevent)) {
    SetForegroundWindow(gMainwindow);
    Broadcast(TWM_REDRAW, 0, 0);
  }
  Runbreakpointcommands(registers);
}

// Handles one debug event of the debuggee. True when the pass ended early.
bool Handleevent() {
  // The debuggee stands at this event until it is resumed.
  const Stillwindowscope still(Isexception(gDebugevent) ? gDebugevent.dwThreadId : 0);
  const int savedstatus = gRunstatus;
  gRunstatus = RUNSTATUS_WAIT;
  gPending = PENDING_EVENT;
  // A thread reports an exception while it runs.
  Knowrunnable(Isexception(gDebugevent) ? gDebugevent.dwThreadId : 0);
  gPausereason = 0;
  gMembpatevent = Getmembreakpoint().applied;
  Restorependingbreakpoints();
  if (gModuleschanged) {
    Listmodules();
    // Until the process is ready its modules are not listed, and a map walked at each of the many DLL loads of
    // the start would be walked for nobody: it is walked when it is next asked for.
    if (gProcessready) Listmemory();
    else gMemorystale = 1;
    Validatecpupanes();
  } else if (!Smartupdateapplies()) {
    gMemorystale = 1;
  }
  gRunto = 0;
  gPausemessage[0] = '\0';
  gWakeuppending = 0;

  Registers* registers = nullptr;
  int result = Handledebugevent(&registers);
  Addtoruntrace(registers, 0);
  if (gPausemessage[0]) Addruntracemessage(gPausemessage);
  gMembpchanged = 0;
  gRunstatus = savedstatus;

  if (Isexception(gDebugevent) && !gDebugevent.u.Exception.dwFirstChance &&
      (gPlatform == PLATFORM_NT || Exceptionaddress(gDebugevent) < kSystemhalf)) {
    if (!gJitprocessid) Message(0, "Debugged program was unable to process exception");
    Animate(RUNMODE_NONE);
    result = EVENTRESULT_STOP;
  }
  if (Reachedreturn(result, registers)) return true;
  Reacheduser(result, registers);

  switch (result) {
    case EVENTRESULT_REPEAT:
      if (gRunmode != RUNMODE_STOP) {
        Go(gDebugevent.dwThreadId, 0, STEPMODE_SAME, 0, 0);
        return false;
      }
      break;
    case EVENTRESULT_CONTINUE:
      if (gRunmode == RUNMODE_NONE || !Isexception(gDebugevent)) {
        Resumedebuggee(THREADSELECTION_KEEP, gPending == PENDING_EXCEPTION || gPending == PENDING_PASS, 0, 0);
        return false;
      }
      break;
    case EVENTRESULT_TERMINATED: Terminated(registers); return false;
  }
  Stopped(registers);
  return false;
}

// The DLL that the loader has just loaded stops at its entry.
void Breakatdllentry() {
  for (int i = 0; i < gModules.count; i++) {
    const Module* module = static_cast<Module*>(Getsortedbyselection(&gModules, i));
    if ((module->type & MODULETYPE_SEEN) || !Equalnocase(module->path, gExepath)) continue;
    if (module->entry) Setbreakpointext(module->entry, BPTYPE_ONCE, 0, 0);
    return;
  }
}

}  // namespace

void Idlework() {
  if (!gProcessready || !gDllsuspended) return;
  Listmodules();
  Listmemory();
  if (gDebuggingdll) Breakatdllentry();
  if (gStoponnewdll) {
    bool anynew = false;
    for (int i = 0; i < gModules.count; i++)
      if (!(static_cast<Module*>(Getsortedbyselection(&gModules, i))->type & MODULETYPE_SEEN)) anynew = true;
    if (anynew) {
      Suspendprocess(0);
      Refreshwindowlists();
      Message(0, "Break on new module(s)");
      for (int i = 0; i < gModules.count; i++) {
        Module* module = static_cast<Module*>(Getsortedbyselection(&gModules, i));
        if (module->type & MODULETYPE_SEEN) module->type &= ~uint32_t(MODULETYPE_NEW);
      }
      Createmodulewindow();
    }
  }
  for (int i = 0; i < gModules.count; i++)
    static_cast<Module*>(Getsortedbyselection(&gModules, i))->type |= MODULETYPE_SEEN;
  for (int i = 0; i < gThreads.count; i++) ResumeThread(static_cast<Thread*>(Getsortedbyselection(&gThreads, i))->handle);
  gDllsuspended = 0;
}

bool Pollevent(uint32_t now, uint32_t wait) {
  // A wait instead of a poll: the debuggee and the system get the processor while nothing happens, and an event is
  // taken the moment it comes.
  if (!WaitForDebugEvent(&gDebugevent, wait)) {
    if (gWakeuppending && gWakeuptime + kWakeupdelay < now) {
      PostThreadMessageA(gWakeupthread, WM_NULL, 0, 0);
      gWakeuppending = 0;
    }
    Callpluginmainloop(nullptr);
    Sleep(0);
    return false;
  }
  gLasteventtime = GetTickCount();
  Callpluginmainloop(&gDebugevent);
  if (gDebugevent.dwProcessId != gProcessid) {
    Passforeignevent(gDebugevent);
    return true;
  }
  return Handleevent();
}
