// The breakpoint exception: which of the INT3 kinds that can meet at one address was hit, and what follows.
#include <cstring>
#include <string>

#include "analysis/objects/objects.h"
#include "base/range.h"
#include "base/text.h"
#include "codec/commands/names.h"
#include "codec/known/known.h"
#include "engine/breakpoints/hittrace.h"
#include "engine/breakpoints/int3.h"
#include "engine/breakpoints/memory.h"
#include "engine/calldll/calldll.h"
#include "engine/events/condition.h"
#include "engine/events/eventtext.h"
#include "engine/events/exceptions.h"
#include "engine/events/handler.h"
#include "engine/events/sfxtrace.h"
#include "engine/opening/opening.h"
#include "engine/runcontrol/traps.h"
#include "engine/runtrace/record.h"
#include "engine/session/runstate.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "engine/startup/startup.h"
#include "karveth/analyser.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/disasm.h"
#include "karveth/dump.h"
#include "karveth/expression.h"
#include "karveth/infowindows.h"
#include "karveth/known.h"
#include "karveth/log.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/opening.h"
#include "karveth/platform.h"
#include "karveth/plugin.h"
#include "karveth/run.h"
#include "karveth/session.h"
#include "karveth/threads.h"

namespace {

constexpr int kFirstpausesystem = 0;
constexpr int kFirstpausewinmain = 2;

void Setmodulebits(uint32_t set, uint32_t clear) {
  auto* modules = static_cast<Module*>(gModules.items);
  for (int i = 0; modules && i < gModules.count; ++i) modules[i].type = (modules[i].type | set) & ~clear;
}

// The CPU reports an INT3 with EIP already behind it, so EIP has to go back to the address of the
// hit before the real command there can run.
void Moveeip(Registers* registers, uint32_t address) {
  registers->eip = address;
  Setregisterschanged(registers);
}

// A disabled breakpoint counts too: a step stop at its address then goes to Onuserbreakpoint,
// which keeps the breakpoint, and not to Ononeshotstop, which would delete it.
bool Isuserbreakpoint(uint32_t type) { return type & (BPTYPE_ACTIVE | BPTYPE_DISABLED); }

std::string Nametext(uint32_t address, int type) {
  char text[TEXTLEN] = "";
  return Findname(address, type, text) > 0 ? std::string(text) : std::string();
}

// A condition or logged expression as the breakpoint sees it.
struct Evaluation {
  bool known;  // it could be evaluated
  bool istrue;
  bool isdword;
  uint32_t value;
  Text text;  // the value as text, or the evaluator's message
};

// The value is the first four bytes of the result copied raw, so it is a usable number just where
// isdword is set. A failed evaluation gives known as false, and Breakpointtext then appends the
// message held in text.
Evaluation Evaluate(const std::string& expression, uint32_t threadid) {
  Exprresult result{};
  Evaluateexpression(&result, expression.c_str(), 0, 0, nullptr, 0, 0, threadid, 1);
  uint32_t value = 0;
  std::memcpy(&value, result.value, sizeof value);
  const bool isdword = (result.datatype & 0x1F) == EXPRTYPE_UNSIGNED;
  return {result.kind != EXPR_NONE, Conditionholds(result), isdword, value, Text(result.text)};
}

void Analyseifwanted(Module* module) {
  if (gAutoanalyse && module && !module->analysismap) Analysecode(module);
}

// Joins explanation and value: the explanation "count" and the value text "5" give "COND: count =
// 5". Without an expression the explanation stands alone.
void Logexpression(uint32_t address, const Logbreakpoint& log, const Evaluation& value) {
  std::string line = Nametext(address, NAMETYPE_BPEXPLANATION);
  if (!log.expression.empty()) {
    if (!line.empty()) line += " = ";
    line += value.text.view();
    if (!log.description.empty() && value.isdword) {
      char argument[TEXTLEN] = "";
      Decodeknownargument(address, log.description.c_str(), value.value, 1, argument, nullptr, nullptr);
      line += ' ';
      line += argument;
    }
  }
  if (gRuntracefile) std::fprintf(gRuntracefile, "    COND: %s\n", line.c_str());
  Addtolist(address, LOGHILITE_NORMAL, "COND: %.*s", 248, line.c_str());
}

// If the call was reached through a jump there is no "CALL to" line, so the first argument line
// carries the address in its place.
void Logarguments(uint32_t address, const Registers& registers) {
  Calldecode decode;
  Initcalldecode(&decode);
  if (Preparecalldecode(&decode, address, 0, registers.general[REG_ESP], 1) != 0) return;
  if (!decode.byjump) Addtolist(address, LOGHILITE_NORMAL, "CALL to %.*s", 247, decode.name);
  char text[TEXTLEN];
  for (int index = 0; Decodecallargument(&decode, index, text, nullptr, 0) > 0; ++index) {
    if (index == 0 && decode.byjump) Addtolist(address, LOGHILITE_NORMAL, "%s", text);
    else Addtolist(0, LOGHILITE_NORMAL, "  %.*s", 253, text);
  }
}

std::string Breakpointtext(uint32_t address, bool conditional, const Evaluation& condition) {
  std::string text = conditional ? "Conditional breakpoint at " : "Breakpoint at ";
  text += Addresstext(address).view();
  if (!conditional) {
    char relative[TEXTLEN] = "";
    if (Decoderelativeoffset(address, 0, relative, TEXTLEN) > 0) text += std::string(" (") + relative + ")";
  } else if (!condition.known) {
    text += ": ";
    text += condition.text.view();
  }
  return text.substr(0, TEXTLEN - 1);
}

// Works in a fixed order: condition, verdict, logging, pass count, stop. Logging comes before the
// pass count, so hits that the count swallows are still logged.
int Onuserbreakpoint(Exceptionevent& event, uint32_t type, uint32_t passcount) {
  const uint32_t a = event.address;
  gBypass |= BYPASS_INT3;
  Moveeip(event.registers, a);
  const Logbreakpoint log = Parselogbreakpoint(Nametext(a, NAMETYPE_BPLOG));
  const std::string condition = Nametext(a, NAMETYPE_BPCONDITION);
  // Starts as a fulfilled condition, so a breakpoint without one takes the same path as one whose
  // condition holds.
  Evaluation truth{true, true, false, 0, {}};
  if (!condition.empty()) truth = Evaluate(condition, event.threadid);
  const bool active = type & BPTYPE_ACTIVE;
  // For a disabled breakpoint the verdict is all false, which leads to the step handling below
  // when a one-shot shares the address.
  const Breakpointverdict verdict = Judgebreakpoint(log.mode, truth.istrue, active);
  if (verdict.logexpression) {
    const Evaluation value = log.expression.empty() ? Evaluation{} : Evaluate(log.expression, event.threadid);
    Logexpression(a, log, value);
  }
  if (verdict.logarguments) Logarguments(a, *event.registers);
  if (!verdict.pause) {
    if (!(type & BPTYPE_ONCE)) {
      gContinuedbreaks += 1;
      gBypass |= BYPASS_INT3;
      return EVENTRESULT_REPEAT;
    }
    // A step or run-to stop shares the address: the step ends here, the user's breakpoint stays.
    Setbreakpointext(a, (type & ~(BPTYPE_ONCE | BPTYPE_TEMPORARY)) | BPTYPE_KEEPNAMES, 0, 0);
    if (type & BPTYPE_ENDANIM) Animate(RUNMODE_NONE);
    return EVENTRESULT_STOP;
  }
  // Just the hits that would pause use up the count: 3 goes to 2, 1 and 0 on three hits that run
  // on, and the fourth stops. If the count cannot be stored, the program stops at once.
  if (passcount > 0 && Setbreakpointpasscount(a, passcount - 1) == 0) return EVENTRESULT_REPEAT;
  // With LOGMODE_ALWAYSPAUSE the condition did not decide the stop, so the text does not call it
  // conditional.
  const bool plain = condition.empty() || (log.mode & LOGMODE_ALWAYSPAUSE);
  Eventtext(a, Breakpointtext(a, !plain, truth));
  Animate(RUNMODE_NONE);
  return EVENTRESULT_STOP;
}

// Handles a one-shot stop with no user breakpoint at its address. The main program is tested
// before the entry point and so gives the text when both are one address.
int Ononeshotstop(Exceptionevent& event, uint32_t type) {
  const uint32_t a = event.address;
  Moveeip(event.registers, a);
  Module* main = Findmodule(gMainbase);
  const Thread* thread = Findthread(event.threadid);
  bool analyse = false;
  bool tracing = false;
  if (main && main->mainprogram && a == main->mainprogram) {
    Eventtext(a, "Main program");
    analyse = true;
  } else if (main && main->entry && a == main->entry) {
    // Once tracing of a self-extractor starts, its entry is no stop: no text is written, and the
    // program runs on after the breakpoint is deleted below.
    tracing = Startsfxtracing(*main, event.threadid);
    if (!tracing) Eventtext(a, "Program entry point");
    analyse = true;
  } else if (thread && thread->entry == a) {
    char name[THREADNAME_SIZE];
    Decodethreadname(name, event.threadid, THREADNAME_LONG);
    Eventtext(a, std::string("Entry point of ") + name);
  }
  if (gDebuggingdll) {
    const Loaderfacts loader = Readloaderblock();
    if (loader.readable && loader.dllentry && a == loader.dllentry) analyse = true;
  }
  // The code behind a self-extractor is analysed once it is unpacked.
  if (analyse && !Getmembreakpoint().internal && main && main->base == gMainbase) Analyseifwanted(main);
  // The range is half-open, so just this address goes. The deletion precedes both returns, since a
  // one-shot left in place would fire again.
  Deletebreakpoints(a, a + 1, 0);
  if (tracing) return EVENTRESULT_REPEAT;
  if (type & BPTYPE_ENDANIM) Animate(RUNMODE_NONE);
  return EVENTRESULT_STOP;
}

// The modules are listed first because the choice of the first pause depends on the addresses
// known for the main one. The code then stops here or sets a one-shot at the wanted place and runs
// on to it.
int Onfirstbreakpoint(Exceptionevent& event) {
  gProcessready = 1;
  Listmodules();
  Listmemory();
  Setmodulebits(0, MODULETYPE_NEW);
  Repaintwindow(gModulewindow.window);
  // Onsinglestep takes these bits as the sign of a hardware hit, so leftovers are cleared before
  // the program runs.
  event.registers->dr6 &= ~DR6_HITS;
  Setregisterschanged(event.registers);
  if (gDebuggingdll) {
    const Loaderfacts loader = Readloaderblock();
    if (loader.readable && loader.dllentry) {
      Setbreakpointext(loader.dllentry, BPTYPE_RUNTOSTOP, 0, 0);
      return EVENTRESULT_CONTINUE;
    }
  }
  const Module* main = Findmodule(gMainbase);
  if (gFirstpause == kFirstpausesystem || !main || (!main->entry && !main->mainprogram)) {
    if (main && main->entry) Setbreakpointext(main->entry, BPTYPE_RUNTOSTOP, 0, 0);
    Eventtext(event.address, "System startup breakpoint");
    return EVENTRESULT_STOP;
  }
  if (gFirstpause == kFirstpausewinmain && main->mainprogram) {
    Setbreakpointext(main->mainprogram, BPTYPE_RUNTOSTOP, 0, 0);
    return EVENTRESULT_CONTINUE;
  }
  if (main->entry) {
    Setbreakpointext(main->entry, BPTYPE_RUNTOSTOP, 0, 0);
    return EVENTRESULT_CONTINUE;
  }
  // What is left is a module with mainprogram but no entry while that place was not asked for.
  return EVENTRESULT_STOP;
}

// The call whose return address is on top of the stack, when its destination is DebugBreak.
uint32_t Debugbreakcaller(const Registers& registers) {
  uint32_t returnaddress = 0;
  if (Readmemory(&returnaddress, registers.general[REG_ESP], sizeof returnaddress, MEMMODE_USER | MEMMODE_SILENT) !=
      sizeof returnaddress)
    return 0;
  uint32_t destination = 0;
  const uint32_t call = Isretaddr(returnaddress, &destination);
  if (call == 0) return 0;
  char label[TEXTLEN];
  // A call can reach DebugBreak directly or through a jump, so the label is looked up at the
  // destination and at the place Followcall gives for it.
  for (uint32_t place : {destination, Followcall(destination)}) {
    if (place && Findlabel(place, label) > 0 && std::string_view(label) == "DebugBreak") return call;
  }
  return 0;
}

int Onprogramint3(Exceptionevent& event) {
  gPausereason |= PAUSEREASON_NOTABLE;
  const uint32_t caller = Debugbreakcaller(*event.registers);
  if (caller) Eventtext(event.address, Formatted("DebugBreak called from %08X", caller).view());
  else Eventtext(event.address, std::string("INT3 command at ") + std::string(Addresstext(event.address).view()));
  gLastexception = EXCEPTIONCODE_BREAKPOINT;
  const bool sfx = Getmembreakpoint().internal && gSfxignoreexceptions;
  // A call of DebugBreak stops whatever the options say; another INT3 runs on when the options or
  // the custom ranges let it pass.
  if (!caller && !gJitprocessid && Isexceptionignored(EXCEPTIONCODE_BREAKPOINT, gIgnoreint3 || sfx)) {
    gPending = PENDING_PASS;
    return EVENTRESULT_REPEAT;
  }
  gPending = PENDING_EXCEPTION;
  Animate(RUNMODE_NONE);
  return EVENTRESULT_STOP;
}

}  // namespace

// The order of the tests decides which kind wins when several meet at one address: user
// breakpoint, one-shot, run trace mark, other listed INT3, process start or attach, hit trace
// point, and last the program's own INT3.
int Onbreakpoint(Exceptionevent& event) {
  const uint32_t a = event.address;
  gPausereason |= PAUSEREASON_INT3;
  // Kept in a local because the global is overwritten at once, while the start and attach tests
  // further down need the old value.
  const int startmode = gStartmode;
  gStartmode = STARTMODE_SEEN;
  if (startmode != STARTMODE_SEEN) {
    // Both ways in are ready from the first breakpoint on: the module list needs it.
    gProcessready = 1;
    Listmodules();
    Listmemory();
    Setmodulebits(MODULETYPE_SEEN, 0);
    Repaintwindow(gMemorywindow.window);
    gModuleslisted = 1;
  }
  if (gDebuggingdll) {
    const Module* module = Findmodule(a);
    const Loaderfacts loader = Readloaderblock();
    // At the loader's own pause a zero from Updatecalldllresult lets the loader run on; any other
    // result is treated like an ordinary hit.
    if (module && module->base == gMainbase && loader.readable && a == loader.pauseaddress && !Updatecalldllresult())
      return EVENTRESULT_CONTINUE;
  }
  uint32_t passcount = 0;
  const uint32_t type = Getbreakpointtypecount(a, &passcount);
  if (!event.registers) {
    Message(a, "Unrecoverable breakpoint at %08X", a);
    Error("Karveth is unable to read registers and update EIP for breakpoint at (possibly invalid) address %08X. This "
          "usually makes correct continuation impossible. However, you may try to recover and continue at your own "
          "risk.",
          a);
    return EVENTRESULT_STOP;
  }
  // No breakpoint is listed and no INT3 stands before EIP, so a is EIP itself. The event has no
  // cause left in memory, and the program continues from there.
  if (type == BPTYPE_NONE && event.back == 0) {
    Moveeip(event.registers, a);
    return EVENTRESULT_CONTINUE;
  }
  const int hittrace = Handlehittrace(a);
  if (hittrace != HITTRACE_NONE) gHittracehit = 1;
  if (gDebuggingdll && (type & BPTYPE_ONCE)) {
    Module* module = Findmodule(a);
    if (module && Equalnocase(module->path, gExepath) && module->entry == a) {
      Analyseifwanted(module);
      Message(a, "Entry point of debugged DLL");
    }
  }
  if (Isuserbreakpoint(type)) return Onuserbreakpoint(event, type, passcount);
  if (type & BPTYPE_ONCE) return Ononeshotstop(event, type);
  if (hittrace == HITTRACE_RUNTRACEMARK) {
    gBypass |= BYPASS_INT3;
    Moveeip(event.registers, a);
    Addtoruntrace(event.registers, 0);
    gContinuedbreaks += 1;
    return EVENTRESULT_REPEAT;
  }
  // Any other listed kind has served its purpose with this hit: it is removed and the program
  // continues without a stop.
  if (type != BPTYPE_NONE) {
    Moveeip(event.registers, a);
    Deletebreakpoints(a, a + 1, 0);
    return EVENTRESULT_CONTINUE;
  }
  if (startmode == STARTMODE_STARTED) return Onfirstbreakpoint(event);
  if (startmode == STARTMODE_ATTACHED) {
    gPending = PENDING_EXCEPTION;
    if (gJitprocessid) return EVENTRESULT_CONTINUE;
    Eventtext(a, std::string("Attached process paused at ") + std::string(Addresstext(a).view()));
    return EVENTRESULT_STOP;
  }
  if (hittrace == HITTRACE_POINT) {
    Moveeip(event.registers, a);
    // Onexception has already taken the trap armed for this thread, but the INT3 came before the
    // step was done. Unless the trap is armed again, the step would run on without its stop.
    if (event.trapkind == TRAPKIND_STOP) {
      event.registers->stepflags |= STEPFLAG_TRAP;
      Armtrap(event.threadid, TRAPKIND_STOP);
    }
    return EVENTRESULT_CONTINUE;
  }
  return Onprogramint3(event);
}
