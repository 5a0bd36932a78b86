// Go: one step or run of the debuggee, planned from the command at EIP. And Suspendprocess, the pause.
#include <string>

#include "analysis/objects/objects.h"
#include "base/range.h"
#include "base/text.h"
#include "engine/breakpoints/breakpoints.h"
#include "engine/breakpoints/hittrace.h"
#include "engine/breakpoints/int3.h"
#include "engine/breakpoints/memory.h"
#include "engine/calldll/calldll.h"
#include "engine/events/eventtext.h"
#include "engine/events/handler.h"
#include "engine/mainloop/events.h"
#include "engine/mainloop/mainloop.h"
#include "engine/modules/modules.h"
#include "engine/plugins/plugins.h"
#include "engine/registers/debugregisters.h"
#include "engine/registers/registers.h"
#include "engine/runcontrol/runcontrol.h"
#include "engine/runcontrol/stepping.h"
#include "engine/runcontrol/traps.h"
#include "engine/runtrace/record.h"
#include "engine/session/runstate.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "engine/startup/startup.h"
#include "framework/statusline/statusline.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/disasm.h"
#include "karveth/dump.h"
#include "karveth/infowindows.h"
#include "karveth/log.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/platform.h"
#include "karveth/plugin.h"
#include "karveth/run.h"
#include "karveth/session.h"
#include "karveth/table.h"
#include "karveth/threads.h"

namespace {

constexpr uint32_t kEflagstrap = 0x100;
constexpr uint32_t kHighhalf = 0x80000000;
constexpr uint32_t kAllbypass = BYPASS_HARDWARE | BYPASS_MEMORY | BYPASS_INT3;
constexpr int kCpushowerror = 0x8005;
constexpr int kCpupause = 0x105;
constexpr int kEcx = 1;
constexpr int kEsp = 4;
constexpr int kCs = 1;
constexpr uint32_t kThunkbytes = 16;
constexpr uint32_t kWakeupall = 0;

// One planned step: the thread, its command and how the stops are planted.
struct Step {
  Thread* thread;
  Registers* registers;
  uint32_t eip;
  uint32_t breakpoint;  // B: the active breakpoint at EIP
  bool hardwareatpc;    // X: a hardware execution breakpoint at EIP; stops are then INT3s
  bool passexception;
  bool programtrap;     // the program has set TF itself
};

void Plant(const Step& step, uint32_t address, uint32_t type) {
  if (step.hardwareatpc) Setbreakpointext(address, type, 0, 0);
  else Tempbreakpoint(address, type);
}

// Every refusal puts back what was lifted for the step, so that nothing stays out of memory.
int Refuse() {
  Restorependingbreakpoints();
  gRunto = 0;
  return -1;
}

Thread* Resolvethread(uint32_t threadid) {
  Thread* thread = Findthread(threadid ? threadid : gCputhread);
  return thread ? thread : Findthread(gMainthreadid);
}

bool Hardwareexecuteat(uint32_t address) {
  if (!gHardbpsupported || !gHardwarestep) return false;
  for (const Hardbpslot& slot : gHardbp)
    if (slot.kind == HARDBPTYPE_EXEC && slot.address == address) return true;
  return false;
}

// The warning of a command that the disassembler marks as risky: the last of its information lines that says
// something.
const char* Warningtext(const Disasmresult& result) {
  for (int i = DISASM_INFOSLOTS - 1; i >= 0; --i)
    if (result.operandinfo[i][0]) return result.operandinfo[i];
  return "";
}

bool Confirmdangerous(const Disasmresult& result, uint32_t eip) {
  const Text question = Formatted("%s Do you REALLY want to execute this code at address %08X?", Warningtext(result), eip);
  return MessageBoxA(gMainwindow, question.c_str(), "Dangerous command",
                     MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_TASKMODAL) == IDYES;
}

// A call into a system DLL, directly or through an import thunk of the calling module.
bool Callsintosystem(const uint8_t* command, uint32_t length, uint32_t eip, uint32_t threadid) {
  Disasmresult result;
  Disasm(command, length, eip, nullptr, &result, DISASMMODE_REGISTERS, threadid);
  Module* target = Findmodule(result.destination);
  const Module* here = Findmodule(eip);
  if (target && target == here) {
    uint8_t thunk[kThunkbytes];
    const uint32_t room = std::min<uint32_t>(kThunkbytes, target->base + target->size - result.destination);
    const uint32_t read = Readmemory(thunk, result.destination, room, MEMMODE_USER | MEMMODE_SILENT);
    Disasmresult jump;
    if (read > 0 && Disasm(thunk, read, result.destination, nullptr, &jump, DISASMMODE_REGISTERS, threadid) > 0 &&
        (jump.commandtype & CMDCLASS_MASK) == CMDCLASS_JMP) {
      if (Module* imported = Findmodule(jump.destination)) target = imported;
    }
  }
  return target && target->systemdll;
}

bool Callsexit(uint32_t destination) {
  return destination != 0 && (destination == gExitthreadaddress || destination == gExitprocessaddress);
}

int Stepfailure(const Step& step, int kind) {
  Setcpu(0, step.eip, 0, 0, kCpushowerror);
  const uint32_t e = step.eip;
  if (kind >= STEPKIND_TEMPSTOP) {
    if (!step.passexception)
      Error("Don't know how to step over command at address %08X. Try to step in, run, change EIP or pass exception "
            "to program.",
            e);
    else
      Error("Don't know how to step over command at address %08X. Try to step in, run or change EIP.", e);
  } else if (step.passexception) {
    Error("Don't know how to step command at address %08X. Try to change EIP or pass exception to program.", e);
  } else {
    Error("Don't know how to step command at address %08X. Try to run, change EIP or pass exception to program.\n\n"
          "Note: You may allow stepping into unknown commands in Options | Security",
          e);
  }
  return Refuse();
}

void Armtrapstep(const Step& step, int kind) {
  step.registers->stepflags |= STEPFLAG_TRAP;
  Armtrap(step.thread->threadid, kind);
}

void Plantstepstop(const Step& step, uint32_t next) {
  if (gPlatform != PLATFORM_WIN9X || next < kHighhalf) Plant(step, next, BPTYPE_STEPSTOP);
  step.registers->stepflags |= STEPFLAG_TEMPSTOP;
}

bool Iretframe(const Registers& registers, uint32_t& returneip) {
  uint32_t frame[2];
  if (Readmemory(frame, registers.general[kEsp], sizeof frame, MEMMODE_USER | MEMMODE_SILENT) != sizeof frame)
    return false;
  if ((frame[1] & 0xFFFF) != (registers.selectors[kCs] & 0xFFFF)) return false;
  returneip = frame[0];
  return true;
}

bool Plantedruntracemark(uint32_t address) {
  const uint8_t* flags = Findhittrace(address, nullptr, nullptr);
  return flags && (*flags & HITTRACEBYTE_RTMARK) && (*flags & HITTRACEBYTE_INT3);
}

// An event of a process that is not the debuggee goes back untouched.
void Passforeign(const DEBUG_EVENT& event) {
  Addtolist(0, LOGHILITE_NORMAL, "Event %08lX from different process (ID %08lX)", event.dwDebugEventCode,
            event.dwProcessId);
  const bool firstchance = event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT && event.u.Exception.dwFirstChance;
  ContinueDebugEvent(event.dwProcessId, event.dwThreadId, firstchance ? CONTINUE_NOTHANDLED : CONTINUE_HANDLED);
}

}  // namespace

int Go(uint32_t threadid, uint32_t tilladdress, int stepmode, int passexception, int newcommand) {
  if (gPending == PENDING_NONE) return -1;
  Thread* thread = Resolvethread(threadid);
  if (!thread || !thread->registersvalid) {
    Error("Don't know the thread to continue");
    return -1;
  }
  // A repeated step (animation, tracing, a pass) asks nothing that the user's own command did not ask.
  const bool modegiven = stepmode != STEPMODE_SAME;
  if (stepmode == STEPMODE_SAME) {
    stepmode = gLaststepmode;
    passexception = gLastpassflag;
  } else if (gRunmode == RUNMODE_NONE) {
    gBypass |= kAllbypass;
  }
  gLaststepmode = stepmode;
  gLastpassflag = passexception;

  Registers& registers = thread->registers;
  Step step{thread, &registers, registers.eip, 0, false, passexception != 0, (registers.eflags & kEflagstrap) != 0};
  if (step.eip != gBypasseip || registers.general[kEcx] != gBypassecx) {
    gBypass = 0;
    gBypasseip = step.eip;
    gBypassecx = registers.general[kEcx];
  }
  step.hardwareatpc = Hardwareexecuteat(step.eip);
  step.breakpoint = Getbreakpointtypecount(step.eip, nullptr) & BPTYPE_ACTIVE;
  // A run-trace mark's INT3 is lifted for one command as a breakpoint's is, and planted again after it: kept in
  // place, it would record the same step again and again without the command ever running.
  if (!step.breakpoint && Plantedruntracemark(step.eip)) step.breakpoint = BPTYPE_RUNTRACEMARK;
  if ((gBypass & BYPASS_INT3) && step.breakpoint) {
    Liftbreakpoint(step.eip);
    Addpendingbreakpoint(PENDINGKIND_REARM, step.eip, step.breakpoint);
  }
  if (gBypass & BYPASS_MEMORY) Disablemembreakpoint();

  const int onlythis = static_cast<int>(thread->threadid);
  if (stepmode == STEPMODE_SKIP && tilladdress) {
    gRunto = tilladdress;
    Plant(step, tilladdress, BPTYPE_SKIPSTOP);
    if (newcommand) Message(0, nullptr);
    return Resumedebuggee(onlythis, passexception, newcommand, 0);
  }

  uint8_t command[MEMORY_COMMANDSIZE];
  const uint32_t available = Readcommand(step.eip, command);
  Disasmresult result{};
  Stepcommand input{step.eip, 0, CMDCLASS_BAD};
  if (available > 0) {
    input.length = Disasm(command, available, step.eip, nullptr, &result, DISASMMODE_TYPES, thread->threadid);
    input.commandclass = static_cast<uint32_t>(result.commandtype) & CMDCLASS_MASK;
    input.firstbyte = command[0];
    input.opcode = command[std::min<uint32_t>(static_cast<uint32_t>(result.prefixcount), available - 1)];
    input.error = result.error;
  } else {
    gRunto = 0;
  }
  const bool readable = available > 0;
  if (readable && modegiven && (result.warnings & (DISASMWARNING_DANGEROUS | DISASMWARNING_MAYCRASH)) &&
      !Confirmdangerous(result, step.eip))
    return Refuse();

  const bool intoing = gRunmode == RUNMODE_ANIMATEINTO || gRunmode == RUNMODE_TRACEINTO;
  input.stepover = stepmode == STEPMODE_OVER;
  input.passexception = step.passexception;
  input.traceoverstrings = gTraceoverstrings && intoing;
  if (input.firstbyte == 0xCF) input.iretframeknown = Iretframe(registers, input.iretreturn);
  Stepplan plan = Planstep(input);
  if (plan.becomesstepover) stepmode = STEPMODE_OVER;
  if (input.commandclass == CMDCLASS_CALL && stepmode == STEPMODE_INTO && intoing && gAnimateoversystem &&
      plan.kind != STEPKIND_UNKNOWN && Callsintosystem(command, available, step.eip, thread->threadid))
    plan.kind = STEPKIND_TEMPSTOP;
  gRunto = plan.runto;
  int selection = onlythis;

  if (stepmode == STEPMODE_OVER || stepmode == STEPMODE_INTO) {
    if (!step.passexception && !readable) {
      Error("Don't know how to step because memory at address %08X is not readable. Try to change EIP or pass "
            "exception to program.",
            step.eip);
      return Refuse();
    }
    if (plan.kind == STEPKIND_UNKNOWN && gStepinunknown) plan = {STEPKIND_TRAP, 0, plan.runto, false};
    if (plan.kind == STEPKIND_UNKNOWN || (plan.kind >= STEPKIND_TEMPSTOP && plan.next == 0))
      return Stepfailure(step, plan.kind);
    const bool exitcall = input.commandclass == CMDCLASS_CALL && plan.kind >= STEPKIND_TEMPSTOP &&
                          Callsexit(readable ? result.destination : 0);
    if (plan.kind <= STEPKIND_TRAP) {
      if (!step.programtrap) {
        Armtrapstep(step, TRAPKIND_STOP);
      } else if (plan.next == 0) {
        Error("Debugged program set single step flag (bit T in EFL). I don't know how to step command at address "
              "%08X correctly. Try to %sset breakpoint on next command and run.",
              step.eip, step.breakpoint ? "reset actual breakpoint, " : "");
        return Refuse();
      } else {
        Plantstepstop(step, plan.next);
      }
    } else if (!exitcall) {
      if (step.breakpoint && plan.next != gRunto && !step.programtrap) Armtrapstep(step, TRAPKIND_SILENT);
      Plantstepstop(step, plan.next);
    }
  } else {
    if (!step.passexception && !readable) {
      Error("Don't know how to continue because memory at address %08X is not readable. Try to change EIP or pass "
            "exception to program.",
            step.eip);
      return Refuse();
    }
    if (!step.passexception && gRunto == 0) {
      if (step.breakpoint)
        Error("Don't know how to bypass breakpoint at address %08X. Try to delete breakpoint, change EIP or pass "
              "exception to program.",
              step.eip);
      else
        Error("Don't know how to bypass command at address %08X. Try to change EIP or pass exception to program.",
              step.eip);
      return Refuse();
    }
    if (!step.programtrap) {
      if (plan.kind == STEPKIND_SKIPSTOP && plan.next) Plant(step, plan.next, BPTYPE_SKIPSTOP);
      else Armtrapstep(step, TRAPKIND_SILENT);
    }
    if (tilladdress == 0) {
      selection = THREADSELECTION_ALL;
    } else if (tilladdress == step.eip) {
      Addpendingbreakpoint(PENDINGKIND_STOPAT, step.eip, 0);
    } else {
      Plant(step, tilladdress, BPTYPE_RUNTOSTOP);
    }
  }
  if (newcommand) Message(0, nullptr);
  gWakeupthread = selection == THREADSELECTION_ALL ? kWakeupall : static_cast<uint32_t>(selection);
  gWakeuptime = GetTickCount();
  gWakeuppending = 1;
  return Resumedebuggee(selection, passexception, newcommand, 0);
}

int Suspendprocess(int drain) {
  Runsinglethread(0);
  uint32_t shown = gMainthreadid;
  gPending = PENDING_SUSPENDED;
  gBypass = gBypasseip = gBypassecx = 0;
  gMembpatevent = 0;
  gCputhread = 0;
  if (gPlatform == PLATFORM_WIN9X) Sleep(50);
  Readallregisters(0);
  Restorependingbreakpoints();
  Listmodules();
  Listmemory();
  gRunto = 0;
  gContinuedbreaks = 0;
  gHittracehit = 0;
  if (gMainwindow) SetForegroundWindow(gMainwindow);
  Animate(RUNMODE_NONE);
  int status = RUNSTATUS_PAUSED;
  Registers* eventregisters = nullptr;
  while (drain && WaitForDebugEvent(&gDebugevent, 0)) {
    Callpluginmainloop(&gDebugevent);
    if (gDebugevent.dwProcessId != gProcessid) {
      Passforeign(gDebugevent);
      continue;
    }
    gMembpatevent = Getmembreakpoint().applied;
    Runsinglethread(gDebugevent.dwThreadId);
    gPending = PENDING_EVENT;
    gPausemessage[0] = '\0';
    const int result = Handledebugevent(&eventregisters);
    Addtoruntrace(eventregisters, 0);
    if (gPausemessage[0]) Addruntracemessage(gPausemessage);
    gMembpchanged = 0;
    shown = gDebugevent.dwThreadId;
    if (result == EVENTRESULT_TERMINATED) {
      Broadcast(TWM_REDRAW, 0, 0);
      if (gMainwindow) SetForegroundWindow(gMainwindow);
      gContinuedbreaks = 0;
      gHittracehit = 0;
      status = RUNSTATUS_TERMINATED;
    }
    break;
  }
  if (status != RUNSTATUS_TERMINATED) Readsseregisters();
  Setstatus(status);
  const bool owed = gPending == PENDING_EVENT;
  const int reason = (status == RUNSTATUS_TERMINATED ? PAUSEREASON_TERMINATED : PAUSEREASON_USER) |
                     (owed ? static_cast<int>(gPausereason) : 0);
  if (!Callpluginpaused(reason, 0, eventregisters, owed ? &gDebugevent : nullptr)) Setcpu(shown, 0, 0, 0, kCpupause);
  Clearflash();
  return 0;
}
