// Handledebugevent: what one debug event means, its message, and what the main loop does next.
#include <cstring>
#include <string>

#include "base/path.h"
#include "base/range.h"
#include "base/text.h"
#include "codec/codenames/codenames.h"
#include "codec/commands/names.h"
#include "engine/breakpoints/memory.h"
#include "engine/calldll/calldll.h"
#include "engine/events/eventtext.h"
#include "engine/events/exceptions.h"
#include "engine/events/handler.h"
#include "engine/events/sfxtrace.h"
#include "engine/mainloop/events.h"
#include "engine/mainloop/mainloop.h"
#include "engine/memory/memorymap.h"
#include "engine/modules/modules.h"
#include "engine/opening/opening.h"
#include "engine/registers/debugregisters.h"
#include "engine/registers/registers.h"
#include "engine/runcontrol/traps.h"
#include "engine/session/runstate.h"
#include "engine/session/session.h"
#include "engine/settings/exceptionranges.h"
#include "engine/settings/options.h"
#include "engine/startup/startup.h"
#include "engine/threads/threads.h"
#include "framework/statusline/statusline.h"
#include "karveth/breakpoints.h"
#include "karveth/disasm.h"
#include "karveth/dump.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/opening.h"
#include "karveth/platform.h"
#include "karveth/plugin.h"
#include "karveth/run.h"
#include "karveth/session.h"
#include "karveth/threads.h"


namespace {

constexpr uint32_t kLoadererrorexit = 0x1001;
constexpr size_t kTailroom = 236;
constexpr size_t kLoadertextlength = 63;
constexpr uint32_t kWriteaccess = 1;  // the first parameter of an access violation by a write

// Refers into the global event and is valid just for an exception event, since the other event
// kinds use the same union.
const EXCEPTION_RECORD& Record() { return gDebugevent.u.Exception.ExceptionRecord; }

bool Hastwoparameters(const EXCEPTION_RECORD& record) { return record.NumberParameters >= 2; }

uint32_t Parameter(const EXCEPTION_RECORD& record, int index) {
  return static_cast<uint32_t>(record.ExceptionInformation[index]);
}

// Bit j stands for slot j, the layout of the low four bits of DR6, so the two can be compared
// directly: slots 0 and 2 in use give 5.
uint32_t Usedhardwareslots() {
  uint32_t used = 0;
  for (int j = 0; j < HARDBP_SLOTS; ++j)
    if (gHardbp[j].kind != HARDBPTYPE_FREE) used |= 1u << j;
  return used;
}

bool Modulestartswith(const Module* module, std::string_view prefix) {
  return module && Startswithnocase(Fieldtext(module->shortname), prefix);
}

// "Ignore ..." options of the exceptions, with SFX tracing's own.
bool Optionforces(Exceptionoption option) {
  // The SFX option counts just while the memory breakpoint is the internal one used for tracing a
  // self-extractor.
  const bool sfx = Getmembreakpoint().internal && gSfxignoreexceptions;
  switch (option) {
    case Exceptionoption::ILLEGAL: return gIgnoreillegal || sfx;
    case Exceptionoption::FPU: return gIgnorefpu;
    case Exceptionoption::DIVISION: return gIgnoredivision || sfx;
    default: return false;
  }
}

// Stops with the exception owed to the program unless the options pass it on.
int Stoporpass(uint32_t code, bool forced, int passresult) {
  // Noted before the decision, so the last exception is known whether the program stops or runs
  // on.
  gLastexception = code;
  if (Isexceptionignored(code, forced)) {
    gPending = PENDING_PASS;
    return passresult;
  }
  gPending = PENDING_EXCEPTION;
  Animate(RUNMODE_NONE);
  return EVENTRESULT_STOP;
}

int Onguardpage(const Exceptionevent& event) {
  gPausereason |= PAUSEREASON_GUARDPAGE;
  const EXCEPTION_RECORD& record = *event.record;
  // Parameter 0 tells the kind of access and parameter 1 the address; a record without them leaves
  // 0 here.
  const uint32_t accessed = Hastwoparameters(record) ? Parameter(record, 1) : 0;
  if (!Hastwoparameters(record)) {
    Eventtext(event.address, "Access to guarded page");
  } else {
    const std::string_view verb = Accessverb(Parameter(record, 0), accessed, event.address);
    Eventtext(event.address, Formatted("Break-on-access when %.*s [%08X]", static_cast<int>(verb.size()), verb.data(),
                                       accessed));
  }
  // The program's own guard page has no block of ours; the stop is reported all the same.
  if (Memoryblock* block = Findmemory(accessed)) {
    // Windows drops the guard of the page that was hit, but the block may have more pages. The
    // whole block is unguarded, and its mark is cleared with it so that the memory map agrees.
    Guardmemory(block->base, block->size, 0);
    block->type &= ~MEMBLOCKTYPE_GUARDED;
    Repaintwindow(gMemorywindow.window);
  }
  Animate(RUNMODE_NONE);
  return EVENTRESULT_STOP;
}

// Tells three causes apart: a hit of a hardware breakpoint in use, a trap armed by the debugger,
// and a trap of the program's own. The first is recognised by DR6, the second by the trap kind
// that Onexception took, and the third is what remains.
int Onsinglestep(const Exceptionevent& event) {
  Registers* registers = event.registers;
  const uint32_t used = Usedhardwareslots();
  if (!registers || (registers->dr6 & used) == 0) {
    gPausereason |= PAUSEREASON_SINGLESTEP;
    // Hit bits of slots not in use mean nothing here, but the CPU does not clear them itself, and
    // they could pass for a hit once the slot is taken.
    if (registers && (registers->dr6 & DR6_HITS)) {
      registers->dr6 &= ~DR6_HITS;
      Setregisterschanged(registers);
    }
    // The debugger's own trap is not an exception for the program, so nothing is left pending. A
    // silent trap runs on, and TRAPKIND_STOP ends the step.
    if (event.trapkind != TRAPKIND_NONE) {
      if (registers) {
        registers->dr6 &= ~DR6_SINGLESTEP;
        Setregisterschanged(registers);
      }
      return event.trapkind == TRAPKIND_STOP ? EVENTRESULT_STOP : EVENTRESULT_CONTINUE;
    }
    // No trap was armed, so the program caused this one itself, and it is treated like its other
    // exceptions.
    gPausereason |= PAUSEREASON_NOTABLE;
    gLastexception = EXCEPTIONCODE_SINGLESTEP;
    if (Isexceptionignored(EXCEPTIONCODE_SINGLESTEP, gIgnoretrap)) {
      gPending = PENDING_PASS;
      return EVENTRESULT_CONTINUE;
    }
    gPending = PENDING_EXCEPTION;
    std::string text = "Single step event at ";
    text += Addresstext(event.address).view();
    if (text.size() < kTailroom) text += kPasstail;
    Eventtext(event.address, std::string_view(text).substr(0, TEXTLEN - 1));
    Animate(RUNMODE_NONE);
    return EVENTRESULT_STOP;
  }

  gPausereason |= PAUSEREASON_HARDBREAK;
  // Takes the lowest slot whose hit bit is set: bits 1010 give slot 1. The last slot needs no
  // test, because a hit in one of the slots is certain at this point.
  int slot = 0;
  while (slot < HARDBP_SLOTS - 1 && !(registers->dr6 & (1u << slot))) ++slot;
  const uint32_t kind = gHardbp[slot].kind;
  // DR6 keeps its hit bits until they are cleared by hand; left set, they would make the next
  // plain step look like a hardware hit.
  const auto clearhits = [&] {
    registers->dr6 &= ~DR6_HITS;
    Setregisterschanged(registers);
    gBypass |= BYPASS_HARDWARE;
  };
  // The step, run-to and skip kinds are used up by one hit and free their slot. Other kinds stay
  // set and write a message.
  switch (kind) {
    case HARDBPTYPE_STEP: Deletehardwarebreakpoint(slot); break;
    case HARDBPTYPE_RUNTO:
      Deletehardwarebreakpoint(slot);
      Animate(RUNMODE_NONE);
      break;
    case HARDBPTYPE_SKIP:
      Deletehardwarebreakpoint(slot);
      clearhits();
      return EVENTRESULT_CONTINUE;
    default: {
      if (kind == HARDBPTYPE_FREE) gPausereason |= PAUSEREASON_NOTABLE;
      std::string text = Formatted("Hardware breakpoint %i at ", slot + 1).c_str();
      text += Addresstext(event.address).view();
      // A data breakpoint is reported after the access is done, so EIP has moved on; an execution
      // breakpoint is reported before its command runs. The part after '$' is shown but not
      // logged.
      if (kind != HARDBPTYPE_EXEC) text += "$EIP points to next instruction";
      Eventtext(event.address, text);
      Animate(RUNMODE_NONE);
    }
  }
  clearhits();
  return EVENTRESULT_STOP;
}

// The memory breakpoint caught an access to one of its pages: a stop when the command touches the watched bytes.
int Onmembreakpointpage(const Exceptionevent& event, const Membreakpointstate& membreakpoint) {
  const EXCEPTION_RECORD& record = *event.record;
  gPausereason |= PAUSEREASON_MEMBREAK;
  gBypass |= BYPASS_MEMORY;
  uint8_t command[MEMORY_COMMANDSIZE];
  // If no byte of the command can be read, length stays 0: neither test below finds an overlap,
  // and the access counts as one beside the watched bytes.
  const uint32_t available = Readcommand(event.address, command);
  Disasmresult result;
  uint32_t length = 0;
  if (available > 0)
    length = Disasm(command, available, event.address, nullptr, &result, DISASMMODE_REGISTERS, event.threadid);
  // Computed in 64 bits because a range may end at the top of memory: FFFFF000 plus 1000 must give
  // 100000000 and not 0.
  const uint64_t watchedend = uint64_t(membreakpoint.start) + membreakpoint.size;
  // Both ranges are half-open. With 00401004 to 00401008 watched, a 4-byte access at 00401006
  // overlaps and one at 00401008 does not.
  const auto overlaps = [&](uint32_t start, uint32_t size) {
    return size > 0 && start < watchedend && membreakpoint.start < uint64_t(start) + size;
  };
  // Execution is tested before the operands, so a command that lies in the watched range and also
  // accesses it is reported as executing.
  if (overlaps(event.address, length)) {
    if (membreakpoint.internal) return Onsfxexecution(event.address, result.commandtype);
    Eventtext(event.address, Formatted("Memory breakpoint when executing [%08X]", event.address));
    Animate(RUNMODE_NONE);
    return EVENTRESULT_STOP;
  }
  const Module* module = membreakpoint.internal ? Findmodule(event.address) : nullptr;
  for (int i = 0; length > 0 && i < DISASM_INFOSLOTS; ++i) {
    // Empty slots and register operands have no memory address to compare.
    if (result.infosize[i] == 0 || (result.infotype[i] & OPTYPE_REGISTER)) continue;
    if (!overlaps(result.infoaddress[i], static_cast<uint32_t>(result.infosize[i]))) continue;
    if (membreakpoint.internal) {
      // The extractor reads and writes its own code: the page is opened for it and the command runs on.
      const bool write = Parameter(record, 0) == kWriteaccess;
      // The operand's address is rounded down to the start of its page, because protection works
      // by whole pages. If the access is not accepted, the remaining operands are tried.
      if (Onsfxaccess(module, result.infoaddress[i] & ~uint32_t{MEMORY_PAGESIZE - 1}, write))
        return EVENTRESULT_REPEAT;
      continue;
    }
    const uint32_t accessed = Parameter(record, 1);
    Eventtext(event.address, Parameter(record, 0) == 0
                                 ? Formatted("Memory breakpoint when reading [%08X]", accessed)
                                 : Formatted("Memory breakpoint when writing to [%08X]", accessed));
    Animate(RUNMODE_NONE);
    return EVENTRESULT_STOP;
  }
  // Protection covers whole pages while the watched range may be a few bytes, so accesses to
  // neighbouring data end up here and run on.
  gContinuedbreaks += 1;
  return EVENTRESULT_REPEAT;
}

// Looks for the debugger's own causes before blaming the program: first a page of the memory
// breakpoint, then a change of that breakpoint. What is left is the program's own violation, which
// is reported and then stopped at or passed on.
int Onaccessviolation(const Exceptionevent& event) {
  const EXCEPTION_RECORD& record = *event.record;
  const Membreakpointstate membreakpoint = Getmembreakpoint();
  if (Hastwoparameters(record) && membreakpoint.size > 0 && gMembpatevent) {
    const uint32_t accessed = Parameter(record, 1);
    // The page range is half-open and at least as coarse as the watched bytes; Onmembreakpointpage
    // makes the finer test.
    if (accessed >= membreakpoint.firstpage && accessed < membreakpoint.endpage)
      return Onmembreakpointpage(event, membreakpoint);
  }
  // The fault may stem from a protection that has changed since, so the command is tried again.
  // The flag is cleared first, so a real violation is reported when it faults the second time.
  if (gMembpchanged) {
    gMembpchanged = 0;
    gPausereason |= PAUSEREASON_MEMBREAK;
    return EVENTRESULT_REPEAT;
  }
  gPausereason |= PAUSEREASON_ACCESS | PAUSEREASON_NOTABLE;
  if (gIgnorekernel32access && Modulestartswith(Findmodule(event.address), "KERNEL32")) {
    Message(event.address, "Access violation in KERNEL32 ignored on request");
    // Passed in every mode: a run mode that stopped here would step the faulting command for ever.
    gPending = PENDING_PASS;
    return EVENTRESULT_CONTINUE;
  }
  std::string text;
  if (!Hastwoparameters(record)) {
    text = "Access violation";
  } else {
    const uint32_t accessed = Parameter(record, 1);
    const std::string_view verb = Accessverb(Parameter(record, 0), accessed, event.address);
    text = Formatted("Access violation when %.*s [%08X]", static_cast<int>(verb.size()), verb.data(), accessed).c_str();
  }
  text += kPasstail;
  Eventtext(event.address, text);
  const bool forced = gIgnoreaccess || (membreakpoint.internal && gSfxignoreexceptions);
  return Stoporpass(EXCEPTIONCODE_ACCESS, forced, EVENTRESULT_REPEAT);
}

int Onotherexception(const Exceptionevent& event) {
  const uint32_t code = event.record->ExceptionCode;
  gPausereason |= PAUSEREASON_EXCEPTION | PAUSEREASON_NOTABLE;
  const Exceptiondescription description = Describeexception(code);
  // The name is looked up just for codes without a text in the table, since Exceptiontext uses it
  // nowhere else.
  const char* name = description.format.empty() ? Findcodename(CODESLOT_EXCEPTIONS, code) : nullptr;
  Eventtext(event.address, Exceptiontext(code, Textorempty(name), kPasstail));
  // Decided before Stoporpass is reached, so no option and no custom range can pass this exception
  // on.
  if (description.option == Exceptionoption::NEVER) {
    gPending = PENDING_EXCEPTION;
    Animate(RUNMODE_NONE);
    return EVENTRESULT_STOP;
  }
  return Stoporpass(code, Optionforces(description.option), EVENTRESULT_REPEAT);
}

uint32_t Int3before(uint32_t address) {
  uint8_t bytes[2] = {};
  // The debugger's own INT3s must be seen as they are, so this read is raw.
  if (address < 1 || Readmemory(&bytes[1], address - 1, 1, MEMMODE_SILENT) != 1) return 0;
  int readable = 1;
  // The second byte matters just for the two-byte form, so it is read when the nearer byte is 03.
  // If it cannot be read, the one-byte test still works.
  if (bytes[1] == 0x03 && address >= 2 && Readmemory(&bytes[0], address - 2, 1, MEMMODE_SILENT) == 1) readable = 2;
  return Int3backcount(bytes[1], bytes[0], readable);
}

// Prepares what the handlers share: the address, the trap kind and the bypass state. This must be
// finished before the dispatch, because handlers add their own bits to gBypass.
int Onexception(Registers* registers) {
  const EXCEPTION_RECORD& record = Record();
  Exceptionevent event{&record, registers, gDebugevent.dwThreadId, 0, 0, Taketrap(gDebugevent.dwThreadId)};
  uint32_t key = 0;
  if (registers) {
    event.address = registers->eip;
    // ECX joins the address in the bypass key because a repeated string command stays at one EIP
    // while ECX counts down; each round thus counts as a new place.
    key = registers->general[REG_ECX];
    // The trap flag was set for the debugger's step. Left in the registers, it would trap again
    // after the next command.
    if (event.trapkind != TRAPKIND_NONE && (registers->eflags & EFLAGS_TRAP)) {
      registers->eflags &= ~EFLAGS_TRAP;
      Setregisterschanged(registers);
    }
  } else {
    event.address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record.ExceptionAddress));
  }
  if (record.ExceptionCode == EXCEPTIONCODE_BREAKPOINT) {
    event.back = Int3before(event.address);
    // Just the event's address moves back to the INT3. EIP stays behind it until a handler decides
    // to move it.
    event.address -= event.back;
  }
  // A bypass is good for one place. Without this reset, a bit set for an earlier command could
  // still be in force at a new one.
  if (event.address != gBypasseip || key != gBypassecx) {
    gBypass = 0;
    gBypasseip = event.address;
    gBypassecx = key;
  }
  switch (record.ExceptionCode) {
    case EXCEPTIONCODE_GUARDPAGE: return Onguardpage(event);
    case EXCEPTIONCODE_BREAKPOINT: return Onbreakpoint(event);
    case EXCEPTIONCODE_SINGLESTEP: return Onsinglestep(event);
    case EXCEPTIONCODE_ACCESS: return Onaccessviolation(event);
    default: return Onotherexception(event);
  }
}

Thread Newthread(uint32_t threadid, HANDLE handle, uint32_t datablock, uint32_t entry, uint32_t type) {
  Thread thread{};
  thread.threadid = threadid;
  thread.size = 1;
  thread.type = type;
  thread.handle = handle;
  thread.datablock = datablock;
  thread.entry = entry;
  thread.usertime = thread.systemtime = -1;
  return thread;
}

uint32_t Address(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

int Oncreatethread() {
  const CREATE_THREAD_DEBUG_INFO& info = gDebugevent.u.CreateThread;
  const uint32_t threadid = gDebugevent.dwThreadId;
  const uint32_t entry = Address(reinterpret_cast<const void*>(info.lpStartAddress));
  Thread thread = Newthread(threadid, info.hThread, Address(info.lpThreadLocalBase), entry, 0);
  Addsorteddata(&gThreads, &thread);
  Repaintwindow(gThreadwindow.window);
  Message(entry, "New thread with ID %08X created", threadid);
  // The event itself is no stop: a breakpoint is set at the entry, and the thread runs on until it
  // gets there. Without a known entry nothing is set.
  if (gStoponnewthread && entry) {
    Setbreakpointext(entry, BPTYPE_STEPSTOP, 0, 0);
    Animate(RUNMODE_NONE);
  }
  return EVENTRESULT_CONTINUE;
}

HANDLE Knownhandle(HANDLE fromevent, HANDLE fallback) {
  // A missing or placeholder handle is replaced just when there is a fallback; otherwise the
  // event's value is returned unchanged.
  if ((fromevent == nullptr || fromevent == PROCESS_PLACEHOLDER) && fallback) return fallback;
  return fromevent;
}

int Oncreateprocess() {
  const CREATE_PROCESS_DEBUG_INFO& info = gDebugevent.u.CreateProcessInfo;
  // The debugger receives this file handle as its own and has no use for it here, so it is closed
  // to avoid a leak.
  if (info.hFile) CloseHandle(info.hFile);
  gProcesshandle = Knownhandle(info.hProcess, gCreatedprocess);
  gMainthreadhandle = Knownhandle(info.hThread, gCreatedthread);
  gMainthreadid = gCputhread = gDebugevent.dwThreadId;
  if (gJitprocessid) {
    // Signals the event handed over at a just-in-time start, which tells the system that the
    // debugger has attached.
    if (gJitevent) SetEvent(gJitevent);
    gProcessready = 1;
  }
  const uint32_t entry = Address(reinterpret_cast<const void*>(info.lpStartAddress));
  Thread thread =
      Newthread(gMainthreadid, gMainthreadhandle, Address(info.lpThreadLocalBase), entry, THREADTYPE_MAIN);
  Addsorteddata(&gThreads, &thread);
  Repaintwindow(gThreadwindow.window);
  gMainbase = Address(info.lpBaseOfImage);
  Eventmessage(0, "New process with ID %08X created", static_cast<unsigned>(gDebugevent.dwProcessId));
  Message(entry, "Main thread with ID %08X created", gMainthreadid);
  gModuleschanged = 1;
  return EVENTRESULT_CONTINUE;
}

// Clears the stack and data marks of an ended thread, so its blocks no longer pass for a living
// thread's. The window is repainted once, and just if something changed.
void Untagthreadblocks(uint32_t threadid) {
  auto* blocks = static_cast<Memoryblock*>(gMemory.items);
  bool changed = false;
  for (int i = 0; blocks && i < gMemory.count; ++i) {
    Memoryblock& block = blocks[i];
    if (block.ownerthread != threadid || !(block.type & (MEMBLOCKTYPE_STACK | MEMBLOCKTYPE_THREADDATA))) continue;
    block.type &= ~(MEMBLOCKTYPE_STACK | MEMBLOCKTYPE_THREADDATA);
    changed = true;
  }
  if (changed) Repaintwindow(gMemorywindow.window);
}

int Onexitthread(Registers** registers) {
  const uint32_t threadid = gDebugevent.dwThreadId;
  const uint32_t code = gDebugevent.u.ExitThread.dwExitCode;
  // A stale list is renewed before the marks are removed, so that the removal works on the current
  // blocks.
  if (gMemorystale) Listmemory();
  Untagthreadblocks(threadid);
  // The record goes, and with it the registers that were read for this event.
  *registers = nullptr;
  // Windows may give the ID to a new thread later, and a trap left behind would then be taken for
  // that thread's.
  Forgettrap(threadid);
  // Must come before the deletion below, since the handle is read from the record that is about to
  // go.
  if (const Thread* thread = Findthread(threadid)) Keepexitedthreadhandle(thread->handle, threadid);
  Deletesorteddata(&gThreads, threadid);
  Findthread(0);
  Repaintwindow(gThreadwindow.window);
  Eventtext(0, Exitcodetext(Formatted("Thread %08X terminated", threadid).view(), code));
  if (gStoponthreadend) {
    Message(0, "Break on thread %08X termination", threadid);
    Animate(RUNMODE_NONE);
    // Handledebugevent read no registers for this exit, so a stop has to fetch them here; the
    // first argument is 0 because the thread of the event is gone.
    Readallregisters(0);
    return EVENTRESULT_STOP;
  }
  // A trace or animation ends with any thread's exit, even when stopping at thread ends is off.
  if (gRunmode != RUNMODE_NONE) {
    Message(0, "Thread %08X terminated, trace stopped", threadid);
    Animate(RUNMODE_NONE);
    Readallregisters(0);
    return EVENTRESULT_STOP;
  }
  return EVENTRESULT_CONTINUE;
}

int Onexitprocess() {
  const uint32_t code = gDebugevent.u.ExitProcess.dwExitCode;
  gPending = PENDING_NONE;
  Animate(RUNMODE_NONE);
  // The memory is gone with the process, so there are no page protections left to restore.
  Forgetmembreakpointprotections();
  Listmodules();
  Listmemory();
  if (gDebuggingdll) {
    const Loaderfacts loader = Readloaderblock();
    char text[64] = {};
    // The loader's own message is used just if the exit code announces it and all 64 bytes can be
    // read; otherwise the plain exit code is reported.
    if (code == kLoadererrorexit && loader.readable && loader.errortext &&
        Readmemory(text, loader.errortext, sizeof text, MEMMODE_SILENT) == sizeof text) {
      // The text comes from another process and may lack its terminator, so the last of the 64
      // bytes is overwritten with one.
      text[kLoadertextlength] = '\0';
      Error("LOADDLL.EXE: %s", text);
      Eventtext(0, std::string("LOADDLL terminated: ") + text);
    } else {
      Eventmessage(0, "LOADDLL terminated, exit code %X", static_cast<unsigned>(code));
    }
  } else {
    Eventtext(0, Exitcodetext("Process terminated", code));
  }
  Closecalldlldialog();
  return EVENTRESULT_TERMINATED;
}

int Onloaddll() {
  const LOAD_DLL_DEBUG_INFO& info = gDebugevent.u.LoadDll;
  // Once the modules have been listed, each known thread is suspended at a load, and gDllsuspended
  // records that this was done.
  if (gModuleslisted) {
    auto* threads = static_cast<Thread*>(gThreads.items);
    for (int i = 0; threads && i < gThreads.count; ++i) SuspendThread(threads[i].handle);
    gDllsuspended = 1;
  }
  Dllhandle handle{Address(info.lpBaseOfDll), 1, 0, info.hFile};
  // The table takes over the file handle. If the entry cannot be added, nobody else holds the
  // handle, and it is closed here.
  if (!Addsorteddata(&gDllhandles, &handle) && info.hFile) CloseHandle(info.hFile);
  gModuleschanged = 1;
  return EVENTRESULT_CONTINUE;
}

int Onunloaddll(Registers* registers) {
  const uint32_t base = Address(gDebugevent.u.UnloadDll.lpBaseOfDll);
  // One silent trap step follows an unload; a stop that run control armed for this thread stays a stop.
  if (registers) registers->stepflags |= STEPFLAG_TRAP;
  Armsilenttrap(gDebugevent.dwThreadId);
  gModuleschanged = 1;
  if (!gStopondllunload) return EVENTRESULT_CONTINUE;
  const Module* module = Findmodule(base);
  // The lookup is by address, so the base is compared as well: the name is used just when the
  // module found really starts at the unloaded base.
  if (module && module->base == base) {
    const std::string_view name = Fieldtext(module->shortname);
    Eventtext(0, std::string("Break on module '") + std::string(name) + "' being unloaded");
  } else {
    Eventtext(0, "Break on some module being unloaded");
  }
  Animate(RUNMODE_NONE);
  return EVENTRESULT_STOP;
}

int Ondebugstring(const Registers* registers) {
  gPausereason |= PAUSEREASON_NOTABLE;
  const OUTPUT_DEBUG_STRING_INFO& info = gDebugevent.u.DebugString;
  constexpr size_t kPrefix = sizeof("Debug string: ") - 1;
  // Leaves space for the prefix and the terminator, so no more is read from the debuggee than the
  // message can hold.
  const uint32_t room = TEXTLEN - 1 - kPrefix;
  const uint32_t address = Address(info.lpDebugStringData);
  std::string string;
  if (info.fUnicode) {
    wchar_t wide[TEXTLEN] = {};
    // The length counts characters, and each takes two bytes: 10 characters need 20.
    const uint32_t wanted = std::min<uint32_t>(room, info.nDebugStringLength) * 2;
    // An empty or unreadable string writes nothing and does not stop, even with the stop option
    // on.
    if (wanted == 0 || Readmemory(wide, address, wanted, MEMMODE_SILENT) != wanted) return EVENTRESULT_CONTINUE;
    // One wide character can become two bytes in a double-byte code page, hence the double size.
    // The last byte is withheld from the conversion and stays zero.
    char narrow[TEXTLEN * 2] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(wanted / 2), narrow, sizeof narrow - 1, nullptr, nullptr);
    string = narrow;
  } else {
    char narrow[TEXTLEN] = {};
    const uint32_t wanted = std::min<uint32_t>(room, info.nDebugStringLength);
    if (wanted == 0 || Readmemory(narrow, address, wanted, MEMMODE_SILENT) != wanted) return EVENTRESULT_CONTINUE;
    // Copied with its length, so NUL bytes inside the string are kept; the Unicode path above ends
    // at the first one.
    string.assign(narrow, wanted);
  }
  Literaleventtext(registers ? registers->eip : 0, Debugstringtext(string));
  if (!gStopondebugstring) return EVENTRESULT_CONTINUE;
  Animate(RUNMODE_NONE);
  return EVENTRESULT_STOP;
}

}  // namespace

// A just-in-time session comes first and lets nothing be ignored, not even a forced exception.
// Then forced decides, and last the custom ranges, whose two ends both belong to the range.
int Isexceptionignored(uint32_t code, int forced) {
  if (gJitprocessid) return 0;
  if (forced) return 1;
  if (!gIgnorecustom) return 0;
  for (int i = 0; i < gExceptionrangecount; ++i)
    if (code >= gExceptionranges[i].first && code <= gExceptionranges[i].last) return 1;
  return 0;
}

// The caller's pointer is set before the dispatch, because Onexitthread sets it to null again when
// the thread's record goes. The result tells the main loop whether to stop, continue, repeat or
// end the session.
int Handledebugevent(Registers** registers) {
  // Under Wine a thread that is about to report an exception of its own lets no context be read before the event in
  // hand is continued, and a thread that waited for this one to end is often just that. An exit needs no registers:
  // the other threads keep those of the last event until the exit stops (Onexitthread reads them then).
  const bool exit = gDebugevent.dwDebugEventCode == EXIT_THREAD_DEBUG_EVENT;
  Registers* event = exit ? nullptr : Readallregisters(gDebugevent.dwThreadId);
  *registers = event;
  switch (gDebugevent.dwDebugEventCode) {
    case EXCEPTION_DEBUG_EVENT: return Onexception(event);
    case CREATE_THREAD_DEBUG_EVENT: return Oncreatethread();
    case CREATE_PROCESS_DEBUG_EVENT: return Oncreateprocess();
    case EXIT_THREAD_DEBUG_EVENT: return Onexitthread(registers);
    case EXIT_PROCESS_DEBUG_EVENT: return Onexitprocess();
    case LOAD_DLL_DEBUG_EVENT: return Onloaddll();
    case UNLOAD_DLL_DEBUG_EVENT: return Onunloaddll(event);
    case OUTPUT_DEBUG_STRING_EVENT: return Ondebugstring(event);
    case RIP_EVENT:
      gPausereason |= PAUSEREASON_NOTABLE;
      Eventmessage(0, "System debugging error (RIP event) %08lX (type %li.)", gDebugevent.u.RipInfo.dwError,
                   static_cast<long>(gDebugevent.u.RipInfo.dwType));
      Animate(RUNMODE_NONE);
      return EVENTRESULT_STOP;
    default:
      gPausereason |= PAUSEREASON_NOTABLE;
      Eventmessage(0, "Unknown debugging event %08lX", gDebugevent.dwDebugEventCode);
      // An unknown event is left pending as an exception, unlike the RIP event above, which sets
      // nothing pending.
      gPending = PENDING_EXCEPTION;
      Animate(RUNMODE_NONE);
      return EVENTRESULT_STOP;
  }
}
