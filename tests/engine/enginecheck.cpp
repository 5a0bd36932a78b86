// Debugs a program and reports what the engine's services see of it: its modules with their exports and imports,
// its memory map, its threads and their registers, and reads and writes of its memory.
//
//   enginecheck PROGRAM         prints one line per finding; exits with 0 when every check held, else 1
//   enginecheck PROGRAM close   closes the program at its first breakpoint and resets the session
#include <cstdio>
#include <cstring>

#include "analysis/names/nametable.h"
#include "engine/mainloop/mainloop.h"
#include "engine/memory/memory.h"
#include "engine/memory/memorymap.h"
#include "engine/modules/modules.h"
#include "engine/registers/debugregisters.h"
#include "engine/registers/registers.h"
#include "engine/session/runstate.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "engine/startup/startup.h"
#include "engine/threads/threads.h"
#include "karveth/breakpoints.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/platform.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"
#include "karveth/threads.h"

namespace {

int gFailures = 0;

void Expect(bool held, const char* what) {
  std::printf("%s %s\n", held ? "ok" : "FAILED", what);
  if (!held) ++gFailures;
}

// Closes the paused debuggee as the user's Close would, then begins the next session twice over.
void Closeandreset() {
  Expect(Closeprocess(0) == 0, "the paused debuggee is closed");
  Expect(gProcessid == 0 && gRunstatus == RUNSTATUS_READY && gPending == PENDING_NONE, "no debuggee is left");
  Expect(gThreads.count == 0 && gModules.count == 0, "its threads and modules are gone");
  gModuleslisted = 1;
  Expect(Resetsession() == 0 && Resetsession() == 0, "the session is reset twice");
  Expect(gModuleslisted == 0 && gMemory.count == 0 && gBreakpoints.items != nullptr, "the session's tables are empty");
  Expect(std::memcmp(gAllnames.shortname, "all mods", 8) == 0 && gAllnames.size == 0xFFFFFFFF,
         "the all-names record covers all memory");
}

// DR7 as the thread holds it now.
uint32_t Debugregisterset(const Thread& thread) {
  CONTEXT context;
  context.ContextFlags = CONTEXT_DEBUG_REGISTERS;
  return GetThreadContext(thread.handle, &context) ? context.Dr7 : 0;
}

void Addthread(uint32_t id, HANDLE handle, uint32_t datablock, uint32_t entry, bool main) {
  Thread thread{};
  thread.threadid = id;
  thread.size = 1;
  thread.type = main ? THREADTYPE_MAIN : 0;
  thread.handle = handle;
  thread.datablock = datablock;
  thread.entry = entry;
  Addsorteddata(&gThreads, &thread);
}

void Showmodules() {
  const auto* modules = static_cast<const Module*>(gModules.items);
  for (int i = 0; i < gModules.count; ++i)
    std::printf("module %08X %08X %.8s code %08X..%08X entry %08X %s %s\n", modules[i].base, modules[i].size,
                modules[i].shortname, modules[i].codebase, modules[i].codebase + modules[i].codesize, modules[i].entry,
                modules[i].systemdll ? "system" : "", modules[i].fileversion);
}

void Showmemory() {
  const auto* blocks = static_cast<const Memoryblock*>(gMemory.items);
  for (int i = 0; i < gMemory.count; ++i) {
    char range[TEXTLEN];
    Decoderange(blocks[i].base, blocks[i].size, range);
    std::printf("block %08X %08X %08X owner %08X %s\n", blocks[i].base, blocks[i].size,
                blocks[i].type & MEMBLOCKTYPE_CONTENTS, blocks[i].ownerthread, range);
  }
}

bool Hasblock(uint32_t type) {
  const auto* blocks = static_cast<const Memoryblock*>(gMemory.items);
  for (int i = 0; i < gMemory.count; ++i)
    if (blocks[i].type & type) return true;
  return false;
}

void Atfirstbreakpoint(uint32_t threadid) {
  gProcessready = 1;
  Expect(Listmodules() == 0, "the modules are listed");
  Showmodules();
  const Module* main = Findmodule(gMainbase);
  Expect(main && (main->type & MODULETYPE_MAIN) && main->pestate == PESTATE_READ, "the main module is read");
  Expect(Listmemory() == 0, "the memory map is built");
  Showmemory();
  Expect(Hasblock(MEMBLOCKTYPE_HEADER), "a PE header block");
  Expect(Hasblock(MEMBLOCKTYPE_STACK), "a stack block");
  Expect(Hasblock(MEMBLOCKTYPE_THREADDATA), "a thread data block");
  Expect(Hasblock(MEMBLOCKTYPE_CODE), "a code block");

  const Registers* registers = Readallregisters(threadid);
  Expect(registers != nullptr, "the registers are read");
  if (registers) {
    std::printf("registers EIP %08X ESP %08X FS %04X base %08X limit %08X last error %08X\n", registers->eip,
                registers->general[4], registers->selectors[4], registers->segmentbases[4], registers->segmentlimits[4],
                registers->lasterror);
    Expect(Findthread(threadid)->datablock == registers->segmentbases[4], "FS is based at the thread's data block");
  }
  if (main) {
    uint8_t code[MEMORY_COMMANDSIZE];
    const uint32_t length = Readcommand(main->entry, code);
    Expect(length == MEMORY_COMMANDSIZE, "the command at the entry is read");
    Expect(Readmemory(code, 0xFFFFFFFE, 4, MEMMODE_SILENT) == 0, "a range that wraps is refused");
    const uint32_t data = main->database;
    uint32_t old = 0, marker = 0x12345678, back = 0;
    Expect(Readmemory(&old, data, 4, MEMMODE_SILENT) == 4, "the data section is read");
    Expect(Writememory(&marker, data, 4, MEMMODE_SILENT) == 4 && Readmemory(&back, data, 4, MEMMODE_SILENT) == 4 &&
               back == marker,
           "the data section is written");
    Writememory(&old, data, 4, MEMMODE_SILENT);
    const auto guarded = [&] {
      MEMORY_BASIC_INFORMATION region;
      VirtualQueryEx(gProcesshandle, reinterpret_cast<void*>(static_cast<uintptr_t>(data)), &region, sizeof region);
      return (region.Protect & PAGE_GUARD) != 0;
    };
    Expect(Guardmemory(data, MEMORY_PAGESIZE, 1) == 0 && guarded(), "a block is guarded");
    Expect(Guardmemory(data, MEMORY_PAGESIZE, 0) == 0 && !guarded(), "its guard is taken away");
    // The code is write-protected; the write goes through a lifted protection.
    uint8_t first = 0;
    Readmemory(&first, main->entry, 1, MEMMODE_SILENT);
    Expect(Writememory(&first, main->entry, 1, MEMMODE_SILENT) == 1, "the code is written through its protection");
  }
  char name[THREADNAME_SIZE];
  Decodethreadname(name, threadid, THREADNAME_LONG | THREADNAME_CAPITAL);
  Expect(std::strcmp(name, "Main thread") == 0, "the main thread is named");
  Expect(Writeallregisters(1) == 0, "the registers are written back");

  // What the services cost here, for comparison with a bare debug loop.
  const auto timed = [](const char* what, int rounds, auto action) {
    const DWORD start = GetTickCount();
    for (int i = 0; i < rounds; ++i) action();
    std::printf("time %s %.3f ms\n", what, double(GetTickCount() - start) / rounds);
  };
  timed("Readallregisters", 200, [&] { Readallregisters(threadid); });
  timed("GetThreadContext", 200, [&] {
    CONTEXT context;
    context.ContextFlags = CONTEXT_FULL | CONTEXT_DEBUG_REGISTERS;
    GetThreadContext(Findthread(threadid)->handle, &context);
  });
  timed("Listmodules", 20, [] { Listmodules(); });
  timed("Listmemory", 20, [] { Listmemory(); });
  timed("Readcommand", 200, [&] {
    uint8_t bytes[MEMORY_COMMANDSIZE];
    Readcommand(0, nullptr);
    Readcommand(main ? main->entry : 0x401000, bytes);
  });

  // The XMM registers, when the option asks for them.
  gDecodesse = 1;
  gCpufeatures |= 1u << 25;
  Thread* thread = Findthread(threadid);
  Expect(Readsseregisters() == 0 && thread->registers.ssevalid, "the SSE registers are read");
  const Registers saved = thread->registers;
  std::memset(thread->registers.xmm[1], 0x5A, 16);
  thread->registers.ssemodified = 1;
  Expect(Writesseregisters() == 0 && Readsseregisters() == 0 && thread->registers.xmm[1][15] == 0x5A,
         "a changed SSE register is written back");
  std::memcpy(thread->registers.xmm, saved.xmm, sizeof saved.xmm);
  thread->registers.ssemodified = 1;
  Writesseregisters();
  gDecodesse = 0;

  // A hardware breakpoint set while paused reaches every thread at the write-back, unchanged ones included.
  gHardbp[0] = {main ? main->entry : 0x401000, 1, HARDBPTYPE_WRITE};
  Expect(Writeallregisters(0) == 0 && Debugregisterset(*Findthread(threadid)) == Debugcontrol(gHardbp, false),
         "the slots are written to a thread that neither changed nor steps");
}

const Module* Findexports() {
  const auto* modules = static_cast<const Module*>(gModules.items);
  for (int i = 0; i < gModules.count; ++i)
    if (std::strncmp(modules[i].shortname, "exports", 7) == 0) return &modules[i];
  return nullptr;
}

void Checkexports(const Module& exports) {
  Showmodules();
  char name[TEXTLEN];
  Findname(exports.base + 0x14B0, NAMETYPE_EXPORT, name);
  std::printf("export %08X %s\n", exports.base + 0x14B0, name);
  Expect(std::strcmp(name, "Add") == 0, "the named export is named");
  Findname(exports.base + 0x14B9, NAMETYPE_EXPORT, name);
  std::printf("export %08X %s\n", exports.base + 0x14B9, name);
  Expect(std::strcmp(name, "#7") == 0, "the ordinal-only export is named by its ordinal");
  Expect(exports.systemdll == 0, "a DLL beside the program is no system DLL");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: enginecheck PROGRAM\n");
    return 2;
  }
  gPlatform = (GetVersion() & 0x80000000) ? PLATFORM_WIN9X : PLATFORM_NT;
  const UINT length = GetSystemDirectoryA(gSystemdirectory, PATHLEN - 1);
  if (length && gSystemdirectory[length - 1] != '\\') std::strcat(gSystemdirectory, "\\");
  gKernel32 = GetModuleHandleA("kernel32.dll");
  gPsapi = LoadLibraryA("psapi.dll");
  Createsmallreadcache();
  Createnametable();
  Createsorteddata(&gModules, "Table of modules", sizeof(Module), 256, Comparemodules, Unloadmodule);
  Createsorteddata(&gThreads, "Table of threads", sizeof(Thread), 8, Comparethreads, nullptr);
  Createsorteddata(&gMemory, "Table of allocated memory", sizeof(Memoryblock), 512, Comparememoryblocks,
                   Destroymemoryblock);

  STARTUPINFOA startup{sizeof startup};
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(argv[1], nullptr, nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr, &startup,
                      &process)) {
    std::printf("FAILED to start %s (%lu)\n", argv[1], GetLastError());
    return 1;
  }
  std::strcpy(gExepath, argv[1]);
  const bool closing = argc > 2 && std::strcmp(argv[2], "close") == 0;
  bool firstbreak = true, loaded = false, unloaded = false, secondthread = false;
  DWORD exitcode = 0;
  for (bool running = true; running;) {
    DEBUG_EVENT event;
    if (!WaitForDebugEvent(&event, 30000)) break;
    DWORD status = DBG_CONTINUE;
    Readallregisters(event.dwThreadId);
    // The loader may list a DLL only after it reported mapping it, so the list is refreshed at the events that follow.
    if (gModuleschanged && !firstbreak && Listmodules() >= 0) {
      const Module* exports = Findexports();
      if (exports && !loaded) {
        loaded = true;
        Checkexports(*exports);
      }
      if (loaded && !exports) unloaded = true;
    }
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT: {
        const auto& created = event.u.CreateProcessInfo;
        gProcesshandle = created.hProcess;
        gProcessid = event.dwProcessId;
        gMainthreadid = event.dwThreadId;
        gMainthreadhandle = created.hThread;
        gMainbase = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(created.lpBaseOfImage));
        Addthread(event.dwThreadId, created.hThread,
                  static_cast<uint32_t>(reinterpret_cast<uintptr_t>(created.lpThreadLocalBase)),
                  static_cast<uint32_t>(reinterpret_cast<uintptr_t>(created.lpStartAddress)), true);
        if (created.hFile) CloseHandle(created.hFile);
        gRunstatus = RUNSTATUS_RUNNING;
        break;
      }
      case CREATE_THREAD_DEBUG_EVENT:
        secondthread = true;
        Addthread(event.dwThreadId, event.u.CreateThread.hThread,
                  static_cast<uint32_t>(reinterpret_cast<uintptr_t>(event.u.CreateThread.lpThreadLocalBase)),
                  static_cast<uint32_t>(reinterpret_cast<uintptr_t>(event.u.CreateThread.lpStartAddress)), false);
        Writeallregisters(0);
        Expect(Debugregisterset(*Findthread(event.dwThreadId)) == Debugcontrol(gHardbp, false),
               "a new thread gets the slots at the next write-back");
        gHardbp[0] = {};
        Writeallregisters(0);
        Expect(Debugregisterset(*Findthread(gMainthreadid)) == Debugcontrol(gHardbp, false),
               "a deleted slot is disarmed in every thread");
        break;
      case EXIT_THREAD_DEBUG_EVENT: Deletesorteddata(&gThreads, event.dwThreadId); break;
      case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
        gModuleschanged = 1;
        break;
      case UNLOAD_DLL_DEBUG_EVENT: gModuleschanged = 1; break;
      case EXCEPTION_DEBUG_EVENT:
        if (event.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT && firstbreak) {
          firstbreak = false;
          gRunstatus = RUNSTATUS_PAUSED;
          Atfirstbreakpoint(event.dwThreadId);
          gRunstatus = RUNSTATUS_RUNNING;
          if (closing) {
            gRunstatus = RUNSTATUS_PAUSED;
            gDebugevent = event;
            gPending = PENDING_EVENT;
            Closeandreset();
            running = false;
            continue;
          }
        } else if (event.u.Exception.dwFirstChance) {
          status = DBG_EXCEPTION_NOT_HANDLED;
        }
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        exitcode = event.u.ExitProcess.dwExitCode;
        running = false;
        break;
      default: break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
  }
  std::printf("exit code %lu\n", exitcode);
  if (std::strstr(argv[1], "threaded") && !closing) {
    Expect(secondthread, "the second thread was seen");
    Expect(loaded, "the DLL loaded by the second thread was listed");
    Expect(unloaded, "the DLL freed again left the module table");
    Expect(exitcode == 12, "the program computed its result");
  }
  std::printf("%d failures\n", gFailures);
  return gFailures ? 1 : 0;
}
