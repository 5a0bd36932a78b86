// Setcpu: the one way the rest of the program points the CPU window at a thread and at addresses. It moves the
// three dump panes, keeps the disassembler's history, enters and leaves the run-trace back step, and tells every
// window that the CPU window changed.

#include <algorithm>
#include <cstring>

#include "analysis/callstack/callstack.h"
#include "engine/opening/opening.h"
#include "engine/session/runstate.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "karveth/breakpoints.h"
#include "karveth/callstack.h"
#include "karveth/cpu.h"
#include "karveth/disasm.h"
#include "karveth/dump.h"
#include "karveth/frame.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/opening.h"
#include "karveth/patches.h"
#include "karveth/plugin.h"
#include "karveth/run.h"
#include "karveth/runtrace.h"
#include "karveth/session.h"
#include "karveth/sources.h"
#include "karveth/table.h"
#include "karveth/threads.h"
#include "views/cpu/cpu.h"
#include "views/cpu/panes.h"
#include "views/cpu/regfields.h"
#include "views/cpu/state.h"
#include "views/dump/dumptype.h"
#include "views/dump/dumpwindow.h"
#include "views/dump/history.h"

namespace {

enum : uint32_t { STACK_ITEMSIZE = 4 };

void Emptypane(Dumpdescriptor& pane) {
  pane.base = pane.size = pane.firstaddr = pane.selstart = pane.selend = pane.relbase = 0;
  pane.backup = nullptr;
}

uint32_t Nextcommand(const Dumpdescriptor& pane, uint32_t address) {
  return Disassembleforward(nullptr, pane.base, pane.size, address, 1, 1);
}

void Emptyall() {
  for (Dumpdescriptor* pane : {&gCpu.disasm, &gCpu.dump, &gCpu.stack}) {
    pane->threadid = 0;
    Emptypane(*pane);
  }
  gCpu.disasm.selanchor = 0;
  gCpu.disasm.runtraceback = 0;
  gCpu.backstep.shown = 0;
  gCpu.inforesult = {};
  gCpu.history.Clear();
  Cleardumphistory();
  Lockcpustack(0);
}

// Loads the registers of a run-trace step; false when the trace has no such step.
bool Loadbackstep(int count) {
  return Getruntraceregisters(count, &gCpu.backstep.step, &gCpu.backstep.previous, nullptr, nullptr) >= 0;
}

void Movedisasm(uint32_t address, int mode) {
  Dumpdescriptor& pane = gCpu.disasm;
  const Memoryblock* block = Findmemory(address);
  if (block && block->base == pane.base && block->size == pane.size) {
    Scrolldumptoaddress(&pane, address, (mode & CPUMODE_CENTRE) ? DUMPSCROLL_CENTRE : 0);
  } else if (block) {
    pane.base = block->base;
    pane.size = block->size;
    pane.firstaddr = address;
    pane.lastaddr = 0;
    pane.relbase = 0;
    pane.backup = static_cast<uint8_t*>(block->backup);
  } else {
    Emptypane(pane);
    pane.selanchor = 0;
  }
  if (block) {
    pane.selstart = pane.selanchor = address;
    pane.selend = Nextcommand(pane, address);
  }
  Setdumpbackupview(&pane, 0);
}

void Movedump(uint32_t address) {
  Dumpdescriptor& pane = gCpu.dump;
  const Memoryblock* block = Findmemory(address);
  if (block && block->base == pane.base && block->size == pane.size) {
    Scrolldumptoaddress(&pane, address, 0);
  } else if (block) {
    pane.base = block->base;
    pane.size = block->size;
    pane.firstaddr = pane.selstart = pane.selend = address;
    pane.relbase = 0;
    pane.backup = static_cast<uint8_t*>(block->backup);
  } else {
    Emptypane(pane);
  }
  Setdumpbackupview(&pane, 0);
}

void Movestack(uint32_t address) {
  Dumpdescriptor& pane = gCpu.stack;
  const Memoryblock* block = Findmemory(address);
  if (!block) {
    Emptypane(pane);
    return;
  }
  pane.base = block->base;
  pane.size = block->size;
  pane.firstaddr = pane.selstart = address;
  pane.selend = std::min(address + STACK_ITEMSIZE, block->base + block->size);
  pane.backup = static_cast<uint8_t*>(block->backup);
  if (pane.relbase == 0) return;
  const std::string_view name(pane.relname, strnlen(pane.relname, DUMP_RELNAMELEN));
  const Registers* registers = Cpuregisters();
  if (name.starts_with("$")) {
    if (pane.relbase < block->base || pane.relbase - block->base >= block->size) pane.relbase = 0;
  } else if (name == "ESP") {
    pane.relbase = registers ? registers->general[4] : 0;
  } else if (name == "EBP") {
    pane.relbase = registers ? registers->general[5] : 0;
  }
}

void Recordplaces(int mode) {
  if (mode & CPUMODE_PUSHCODEPLACE) Pushcpuhistory();
  if (mode & CPUMODE_PUSHDUMPPLACE) Adddumphistory(&gCpu.dump);
}

void Focusbymode(int mode) {
  if (mode & CPUMODE_FOCUSCODE) Focuscpupane(gCpu.disasm.table.window);
  else if (mode & CPUMODE_FOCUSDUMP) Focuscpupane(gCpu.dump.table.window);
  else if (mode & CPUMODE_FOCUSSTACK) Focuscpupane(gCpu.stack.table.window);
}

// With "Automatically select register type": the registers view of the command's class, on the same register number.
void Chooseregisterview(uint32_t address) {
  uint8_t bytes[MEMORY_COMMANDSIZE];
  if (Readmemory(bytes, address, sizeof bytes, MEMMODE_USER | MEMMODE_SILENT) != sizeof bytes) return;
  Disasmresult result;
  Disasm(bytes, sizeof bytes, address, nullptr, &result, DISASMMODE_TYPES, 0);
  if (result.error != DISASMERROR_NONE) return;
  int view = 0, fieldclass = 0;
  switch (result.commandtype & CMDCLASS_MASK) {
    case CMDCLASS_FPU: view = REGVIEW_FPU, fieldclass = FIELD_FPU; break;
    case CMDCLASS_MMX: view = REGVIEW_MMX, fieldclass = FIELD_MMX; break;
    case CMDCLASS_3DNOW: view = REGVIEW_3DNOW, fieldclass = FIELD_3DNOW; break;
    default: return;
  }
  const int selected = gCpu.regs.selected;
  const int selectedclass = selected & FIELD_CLASSMASK;
  if (selectedclass == fieldclass || (view == REGVIEW_FPU && selectedclass == FIELD_FPUTAG)) return;
  gCpu.regs.selected = fieldclass + (selected & 7);
  Setregisterview(view);
}

void Showdebuggeeless(int mode) {
  Emptyall();
  if (!(mode & CPUMODE_KEEPCLOSED)) Createcpuwindow(!(mode & CPUMODE_STAYINACTIVE));
  Updatecputitle();
  Redrawcpu((mode & CPUMODE_PAINTNOW) != 0);
  Buildcallstack(0);
}

bool Inblock(const Dumpdescriptor& pane, uint32_t address) {
  return pane.size != 0 && address >= pane.base && address - pane.base < pane.size;
}

}  // namespace

int Setcpu(uint32_t threadid, uint32_t asmaddress, uint32_t dumpaddress, uint32_t stackaddress, int mode) {
  if (gProcessid == 0) {
    Showdebuggeeless(mode);
    return 0;
  }
  if (mode & CPUMODE_TRACEBACKSTEP) {
    const int records = Runtracesize();
    if (records <= 0) return 0;
    const int count = std::min(static_cast<int>(asmaddress), records - 1);
    if (!Loadbackstep(count)) {
      gCpu.disasm.runtraceback = 0;
      gCpu.backstep.shown = 0;
      return 0;
    }
    gCpu.disasm.runtraceback = count;
    gCpu.backstep.shown = count != 0;
    asmaddress = gCpu.backstep.step.eip;
    threadid = 0;
    dumpaddress = 0;
    if (!gCpu.stacklocked) stackaddress = gCpu.backstep.step.general[4];
  } else {
    gCpu.disasm.runtraceback = 0;
    gCpu.backstep.shown = 0;
  }
  Recordplaces(mode);
  if (threadid == 0) {
    if (!Findthread(gCpu.disasm.threadid)) {
      if (mode & CPUMODE_FALLBACKMAIN) {
        gCputhread = gCpu.disasm.threadid = gMainthreadid;
      } else {
        threadid = gMainthreadid;
        if (gRunstatus != RUNSTATUS_TERMINATED) asmaddress = dumpaddress = stackaddress = 0;
      }
    }
  }
  if (threadid != 0) {
    Thread* thread = Findthread(threadid);
    if (!thread) thread = Findthread(gMainthreadid);
    const uint32_t id = thread ? thread->threadid : gMainthreadid;
    if (id != gCpu.disasm.threadid) Broadcast(TWM_REDRAW, 0, 0);
    const bool samestack = gCpu.stack.threadid == id;
    gCputhread = gCpu.disasm.threadid = gCpu.dump.threadid = id;  // run commands go on with the thread shown
    if (thread && thread->registersvalid) {
      if (asmaddress == 0) asmaddress = thread->registers.eip;
      if (!(gCpu.stacklocked && samestack)) stackaddress = thread->registers.general[4];
    }
    gCpu.stack.threadid = id;
  }
  if (gCallstackwindow.window) Buildcallstack(gCpu.disasm.threadid);
  if (asmaddress != 0) Movedisasm(asmaddress, mode);
  if (dumpaddress == 0 && gCpu.dump.base == 0) {
    // A DLL run by the loader is the program under test, not the loader.
    const uint32_t mainbase = gDebuggingdll && gLoadeddll ? gLoadeddll : gMainbase;
    if (const Module* main = Findmodule(mainbase)) dumpaddress = main->database;
  }
  if (dumpaddress != 0) Movedump(dumpaddress);
  if (stackaddress != 0) Movestack(stackaddress);
  Recordplaces(mode);
  if (!(mode & CPUMODE_KEEPCLOSED)) Createcpuwindow(!(mode & CPUMODE_STAYINACTIVE));
  Updatecputitle();
  if (gCpu.frame) {
    Focusbymode(mode);
    if (gAutoregistertype && (mode & CPUMODE_VIEWBYCOMMAND) && asmaddress != 0) Chooseregisterview(asmaddress);
    Redrawcpu((mode & CPUMODE_PAINTNOW) != 0);
  }
  if (gSyncsource) Showsourcefromaddress(gCpu.disasm.selstart, -1);
  return static_cast<int>(Broadcast(TWM_CPUCHANGED, 0, 0));
}

uint32_t Getcputhreadid(void) { return gCpu.disasm.threadid; }

void Setdisasm(uint32_t address, uint32_t size, int mode) {
  Setcpu(0, address, 0, 0, mode & ~(CPUMODE_TRACEBACKSTEP | CPUMODE_PAINTNOW));
  Dumpdescriptor& pane = gCpu.disasm;
  if (size > 1 && Inblock(pane, address)) {
    pane.selstart = pane.selanchor = address;
    pane.selend = std::min(address + size, pane.base + pane.size);
  }
  if (mode & CPUMODE_PAINTNOW) Redrawcpu(1);
}

void Setcpudump(uint32_t address, uint32_t size, int mode) {
  Setcpu(0, 0, address, 0, mode & ~(CPUMODE_TRACEBACKSTEP | CPUMODE_PAINTNOW));
  Dumpdescriptor& pane = gCpu.dump;
  const uint32_t length = std::max<uint32_t>(size, 1);
  if (Inblock(pane, address) && length <= pane.base + pane.size - address) {
    pane.selstart = address;
    pane.selend = address + length;
  }
  if (mode & CPUMODE_PAINTNOW) Redrawcpu(1);
}

int Sendshortcut(int origin, uint32_t address, int message, int ctrl, int shift, int key) {
  if (origin == ORIGIN_MAIN) {
    return Executeshortcut(message, key, message == WM_SYSKEYDOWN, shift, ctrl);
  }
  UINT forwarded;
  switch (message) {
    case WM_KEYDOWN: forwarded = TWM_KEY; break;
    case WM_SYSKEYDOWN: forwarded = TWM_SYSKEY; break;
    case WM_CHAR: forwarded = WM_CHAR; break;
    default: return origin;
  }
  const LPARAM modifiers = static_cast<LPARAM>((static_cast<uint32_t>(ctrl) << 16) | (shift & 0xFFFF));
  const int paintnow = CPUMODE_PAINTNOW | CPUMODE_STAYINACTIVE;
  switch (origin) {
    case ORIGIN_CPUASM:
      Setcpu(0, address, 0, 0, paintnow);
      return static_cast<int>(Cpuasmproc(gCpu.disasm.table.window, forwarded, key, modifiers));
    case ORIGIN_CPUDUMP:
      Setcpu(0, 0, address, 0, paintnow);
      return static_cast<int>(Cpudumpproc(gCpu.dump.table.window, forwarded, key, modifiers));
    case ORIGIN_CPUSTACK:
      Setcpu(0, 0, 0, address, paintnow);
      return static_cast<int>(Cpustackproc(gCpu.stack.table.window, forwarded, key, modifiers));
    default: return origin;
  }
}

void Validatecpupanes(void) {
  bool cleared = false;
  for (Dumpdescriptor* pane : {&gCpu.disasm, &gCpu.dump, &gCpu.stack}) {
    if (pane->size == 0 || Findmemory(pane->base)) continue;
    Emptypane(*pane);
    if (pane == &gCpu.disasm) pane->selanchor = 0;
    cleared = true;
  }
  if (cleared) Redrawcpu(0);
}

// ---- History and run-trace stepping ---------------------------------------------------------------------------------

void Pushcpuhistory(void) {
  const Dumpdescriptor& pane = gCpu.disasm;
  if (pane.size == 0 || pane.selstart == pane.selend) return;
  gCpu.history.Push({pane.threadid, pane.firstaddr, pane.selstart});
}

void Clearcpuhistory(void) { gCpu.history.Clear(); }

namespace {

bool Isplaceusable(const Cpuhistoryentry& place) {
  const Memoryblock* block = Findmemory(place.firstaddr);
  return block && block->base <= place.selstart && Findthread(place.threadid);
}

void Gotoplace(const Cpuhistoryentry& place) {
  gCpu.disasm.firstaddr = place.firstaddr;
  Setcpu(place.threadid == gCpu.disasm.threadid ? 0 : place.threadid, place.selstart, 0, 0, 0);
}

bool Isdifferentplace(const Cpuhistoryentry& place) {
  return place.threadid != gCpu.disasm.threadid || place.selstart != gCpu.disasm.selstart;
}

}  // namespace

bool Cancpuhistoryback() {
  const auto behind = gCpu.history.Behind();
  return gCpu.history.Position() > 1 || (behind && Isdifferentplace(*behind));
}

bool Cancpuhistoryforward() { return gCpu.history.Position() < gCpu.history.Size(); }

void Stepcpuhistory(int direction) {
  Cpuhistory& history = gCpu.history;
  if (direction < 0) {
    if (history.Position() == history.Size()) Pushcpuhistory();
    if (history.Position() <= 1) return;
    const Cpuhistoryentry place = history.At(history.Position() - 2);
    if (!Isplaceusable(place)) return;
    Gotoplace(place);
    history.Move(-1);
  } else {
    if (history.Position() >= history.Size()) return;
    const Cpuhistoryentry place = history.At(history.Position());
    if (!Isplaceusable(place)) return;
    Gotoplace(place);
    history.Move(+1);
  }
}

bool Stepruntrace(int direction) {
  if (Runtracesize() < 2) return false;
  int count = Inbackstep() ? gCpu.disasm.runtraceback : 0;
  if (direction < 0) {
    ++count;
  } else {
    if (!Inbackstep()) return true;
    --count;
  }
  Setcpu(0, static_cast<uint32_t>(count), 0, 0, CPUMODE_TRACEBACKSTEP | CPUMODE_CENTRE);
  Redrawcpu(1);
  if (gSynccpuruntrace) Scrollruntracewindow(count);
  return true;
}

void Leavebackstep() { Setcpu(0, 0, 0, 0, CPUMODE_KEEPCLOSED); }

void Lockcpustack(int lock) {
  gCpu.stacklocked = lock;
  Setdumpbackupview(&gCpu.stack, 0);
  Invalidate(gCpu.stack.table.window);
}

// ---- The shown thread -----------------------------------------------------------------------------------------------

Thread* Cputhread() { return gCpu.disasm.threadid ? Findthread(gCpu.disasm.threadid) : nullptr; }

Registers* Cpuregisters() {
  Thread* thread = Cputhread();
  return thread && thread->registersvalid ? &thread->registers : nullptr;
}

void Invalidate(HWND window) {
  if (window) InvalidateRect(window, nullptr, FALSE);
}

bool Isincodesection(uint32_t address) {
  const Module* module = Findmodule(address);
  return module && address >= module->codebase && address - module->codebase < module->codesize;
}

int Cpustacklocked(void) { return gCpu.stacklocked; }
