// Go: one step or run of the debuggee, planned from the command at EIP. And Suspendprocess, the pause.
#include <string>

#include "analysis/objects/objects.h"
#include "base/flags.h"
#include "base/range.h"
#include "base/text.h"
#include "codec/commands/names.h"
#include "codec/walk/codebytes.h"
#include "engine/breakpoints/breakpoints.h"
#include "engine/breakpoints/hittrace.h"
#include "engine/breakpoints/int3.h"
#include "engine/breakpoints/memory.h"
#include "engine/calldll/calldll.h"
#include "engine/events/eventtext.h"
#include "engine/events/handler.h"
#include "engine/mainloop/events.h"
#include "engine/mainloop/mainloop.h"
#include "engine/memory/memory.h"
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

constexpr uint32_t kHighhalf = 0x80000000;
constexpr uint32_t kAllbypass = BYPASS_HARDWARE | BYPASS_MEMORY | BYPASS_INT3;
constexpr int kCpushowerror = CPUMODE_PUSHCODEPLACE | CPUMODE_CENTRE | CPUMODE_PAINTNOW;
constexpr int kCpupause = CPUMODE_PUSHCODEPLACE | CPUMODE_CENTRE | CPUMODE_VIEWBYCOMMAND;
constexpr uint32_t kThunkbytes = 16;
constexpr uint32_t kWakeupall = 0;
constexpr int kUserresume = 0;  // Resumedebuggee: a resume of the user's, not an internal one

// One planned step: the thread, its command and how the stops are planted.
struct Step {
  Thread* thread;
  Registers* registers;
  uint32_t eip;
  uint32_t breakpoint;  // the active type bits of the breakpoint at EIP, 0 none
  bool hardwareatpc;    // a hardware execution breakpoint at EIP; stops are then INT3s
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

void Stepfailure(const Step& step, int kind) {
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
  if (Readmemory(frame, registers.general[REG_ESP], sizeof frame, MEMMODE_USER | MEMMODE_SILENT) != sizeof frame)
    return false;
  if ((frame[1] & SELECTOR_MASK) != (registers.selectors[SEG_CS] & SELECTOR_MASK)) return false;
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

void Clearmessage() { Message(0, nullptr); }

// A repeated step (animation, tracing, a pass) asks nothing that the user's own command did not ask: it takes the
// mode and pass flag of the last one. A mode given while nothing animates bypasses every stop at EIP. Returns
// whether the mode was given.
bool Settlestepmode(int& stepmode, int& passexception) {
  const bool modegiven = stepmode != STEPMODE_SAME;
  if (!modegiven) {
    stepmode = gLaststepmode;
    passexception = gLastpassflag;
  } else if (gRunmode == RUNMODE_NONE) {
    gBypass |= kAllbypass;
  }
  gLaststepmode = stepmode;
  gLastpassflag = passexception;
  return modegiven;
}

// A bypass holds only while the thread stays at the EIP and ECX it was given at.
void Renewbypass(const Registers& registers) {
  if (registers.eip == gBypasseip && registers.general[REG_ECX] == gBypassecx) return;
  gBypass = 0;
  gBypasseip = registers.eip;
  gBypassecx = registers.general[REG_ECX];
}

// The step of the thread and the stops at its EIP; those that the bypass covers are lifted for the one command.
Step Beginstep(Thread& thread, bool passexception) {
  Registers& registers = thread.registers;
  Step step{&thread, &registers, registers.eip, 0, false, passexception, Hasflag(registers.eflags, EFLAGS_TRAP)};
  Renewbypass(registers);
  step.hardwareatpc = Hardwareexecuteat(step.eip);
  step.breakpoint = Getbreakpointtypecount(step.eip, nullptr) & BPTYPE_ACTIVE;
  // A run-trace mark's INT3 is lifted for one command as a breakpoint's is, and planted again after it: kept in
  // place, it would record the same step again and again without the command ever running.
  if (!step.breakpoint && Plantedruntracemark(step.eip)) step.breakpoint = BPTYPE_RUNTRACEMARK;
  if (Hasflag(gBypass, BYPASS_INT3) && step.breakpoint) {
    Liftbreakpoint(step.eip);
    Addpendingbreakpoint(PENDINGKIND_REARM, step.eip, step.breakpoint);
  }
  if (Hasflag(gBypass, BYPASS_MEMORY)) Disablemembreakpoint();
  return step;
}

int Onlythis(const Step& step) { return static_cast<int>(step.thread->threadid); }

// A skip runs the thread alone to the address, with no command planned.
int Skipto(const Step& step, uint32_t address, int passexception, int newcommand) {
  gRunto = address;
  Plant(step, address, BPTYPE_SKIPSTOP);
  if (newcommand) Clearmessage();
  return Resumedebuggee(Onlythis(step), passexception, newcommand, kUserresume);
}

// The command at EIP as the step's planning sees it.
struct Commandateip {
  uint8_t bytes[MEMORY_COMMANDSIZE];
  uint32_t available = 0;
  Disasmresult result{};
  Stepcommand input{};
  bool readable() const { return available > 0; }
};

Commandateip Readcommandat(const Step& step) {
  Commandateip command;
  command.available = Readcommand(step.eip, command.bytes);
  if (!command.readable()) {
    gRunto = 0;
    command.input = Describestepcommand(step.eip, {}, 0, command.result);
    return command;
  }
  const uint32_t length = Disasm(command.bytes, command.available, step.eip, nullptr, &command.result, DISASMMODE_TYPES,
                                 step.thread->threadid);
  command.input = Describestepcommand(step.eip, {command.bytes, command.available}, length, command.result);
  return command;
}

bool Isrisky(const Disasmresult& result) {
  return Hasany(static_cast<uint32_t>(result.warnings), DISASMWARNING_DANGEROUS | DISASMWARNING_MAYCRASH);
}

// Animating or tracing into.
bool Intoing() { return gRunmode == RUNMODE_ANIMATEINTO || gRunmode == RUNMODE_TRACEINTO; }

// The plan of the command. A string command traced over turns the step into a step over, and while animating or
// tracing into, the option steps over a call into a system DLL.
Stepplan Plancommand(const Step& step, Commandateip& command, int& stepmode) {
  Stepcommand& input = command.input;
  const bool intoing = Intoing();
  input.stepover = stepmode == STEPMODE_OVER;
  input.passexception = step.passexception;
  input.traceoverstrings = gTraceoverstrings && intoing;
  if (input.firstbyte == kIret) input.iretframeknown = Iretframe(*step.registers, input.iretreturn);
  Stepplan plan = Planstep(input);
  if (plan.becomesstepover) stepmode = STEPMODE_OVER;
  if (input.commandclass == CMDCLASS_CALL && stepmode == STEPMODE_INTO && intoing && gAnimateoversystem &&
      plan.kind != STEPKIND_UNKNOWN &&
      Callsintosystem(command.bytes, command.available, step.eip, step.thread->threadid))
    plan.kind = STEPKIND_TEMPSTOP;
  return plan;
}

// Unless the exception goes to the program, the command at EIP must be readable for the debuggee to go on.
bool Readableorpassed(const Step& step, const Commandateip& command, const char* going) {
  if (step.passexception || command.readable()) return true;
  Error("Don't know how to %s because memory at address %08X is not readable. Try to change EIP or pass exception to "
        "program.",
        going, step.eip);
  return false;
}

// A step by the trap flag. When the program has set the flag itself, a stop after the command takes its place.
bool Planttrapstep(const Step& step, const Stepplan& plan) {
  if (!step.programtrap) {
    Armtrapstep(step, TRAPKIND_STOP);
    return true;
  }
  if (plan.next == 0) {
    Error(
        "Debugged program set single step flag (bit T in EFL). I don't know how to step command at address "
        "%08X correctly. Try to %sset breakpoint on next command and run.",
        step.eip, step.breakpoint ? "reset actual breakpoint, " : "");
    return false;
  }
  Plantstepstop(step, plan.next);
  return true;
}

// Plants the stops of one step into or over the command. False, with the reason shown, when it cannot be made.
bool Plantstep(const Step& step, const Commandateip& command, Stepplan plan) {
  if (!Readableorpassed(step, command, "step")) return false;
  if (plan.kind == STEPKIND_UNKNOWN && gStepinunknown) plan = {STEPKIND_TRAP, 0, plan.runto, false};
  if (plan.kind == STEPKIND_UNKNOWN || (plan.kind >= STEPKIND_TEMPSTOP && plan.next == 0)) {
    Stepfailure(step, plan.kind);
    return false;
  }
  if (plan.kind <= STEPKIND_TRAP) return Planttrapstep(step, plan);
  // A call that ends the thread or the process does not come back: nothing is planted after it.
  if (command.input.commandclass == CMDCLASS_CALL && Callsexit(command.readable() ? command.result.destination : 0))
    return true;
  if (step.breakpoint && plan.next != gRunto && !step.programtrap) Armtrapstep(step, TRAPKIND_SILENT);
  Plantstepstop(step, plan.next);
  return true;
}

void Cannotbypass(const Step& step) {
  if (step.breakpoint)
    Error(
        "Don't know how to bypass breakpoint at address %08X. Try to delete breakpoint, change EIP or pass "
        "exception to program.",
        step.eip);
  else
    Error("Don't know how to bypass command at address %08X. Try to change EIP or pass exception to program.",
          step.eip);
}

// Plants the stops of a run: past the command at EIP, then at the address to run to (0 none). False, with the
// reason shown, when the run cannot start.
bool Plantrun(const Step& step, const Commandateip& command, const Stepplan& plan, uint32_t tilladdress) {
  if (!Readableorpassed(step, command, "continue")) return false;
  if (!step.passexception && gRunto == 0) {
    Cannotbypass(step);
    return false;
  }
  if (!step.programtrap) {
    if (plan.kind == STEPKIND_SKIPSTOP && plan.next)
      Plant(step, plan.next, BPTYPE_SKIPSTOP);
    else
      Armtrapstep(step, TRAPKIND_SILENT);
  }
  if (tilladdress == 0) return true;
  if (tilladdress == step.eip)
    Addpendingbreakpoint(PENDINGKIND_STOPAT, step.eip, 0);
  else
    Plant(step, tilladdress, BPTYPE_RUNTOSTOP);
  return true;
}

// A trap step of a command that changes no memory, with its thread alone, leaves the code of its module and the
// thread's last error as they were read: the next stop's reads of both are then served from bytes already read. Not
// when the resume hands the event's exception to the program, whose handler then runs on that thread.
void Carryunchangedcode(const Step& step, const Commandateip& command, const Stepplan& plan, int selection) {
  if (plan.kind != STEPKIND_TRAP || step.programtrap || selection != Onlythis(step)) return;
  if (step.passexception || gPending == PENDING_PASS) return;
  if (!command.readable() || !Stepchangesnomemory(command.input)) return;
  if (const Module* module = Findmodule(step.eip))
    Carryoverstep(step.thread->threadid, {step.eip, command.input.length}, {module->base, module->size},
                  Lasterrorfield(*step.thread));
}

// When no event follows the resume soon, the main loop posts an empty message to the resumed thread.
void Armwakeup(int selection) {
  gWakeupthread = selection == THREADSELECTION_ALL ? kWakeupall : static_cast<uint32_t>(selection);
  gWakeuptime = GetTickCount();
  gWakeuppending = 1;
}

}  // namespace

int Go(uint32_t threadid, uint32_t tilladdress, int stepmode, int passexception, int newcommand) {
  if (gPending == PENDING_NONE) return -1;
  Thread* thread = Resolvethread(threadid);
  if (!thread || !thread->registersvalid) {
    Error("Don't know the thread to continue");
    return -1;
  }
  const bool modegiven = Settlestepmode(stepmode, passexception);
  const Step step = Beginstep(*thread, passexception != 0);
  if (stepmode == STEPMODE_SKIP && tilladdress) return Skipto(step, tilladdress, passexception, newcommand);

  Commandateip command = Readcommandat(step);
  if (command.readable() && modegiven && Isrisky(command.result) && !Confirmdangerous(command.result, step.eip))
    return Refuse();
  const Stepplan plan = Plancommand(step, command, stepmode);
  gRunto = plan.runto;
  const bool stepping = stepmode == STEPMODE_OVER || stepmode == STEPMODE_INTO;
  const bool planted = stepping ? Plantstep(step, command, plan) : Plantrun(step, command, plan, tilladdress);
  if (!planted) return Refuse();

  if (newcommand) Clearmessage();
  const int selection = !stepping && tilladdress == 0 ? THREADSELECTION_ALL : Onlythis(step);
  Armwakeup(selection);
  if (stepping) Carryunchangedcode(step, command, plan, selection);
  return Resumedebuggee(selection, passexception, newcommand, kUserresume);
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
