// Times Karveth from inside, as a plug-in reaching the program's exported services: once the debuggee is paused at
// its entry it sets up the run (a run trace with a count condition, or a breakpoint whose condition is false) and
// starts it through the main menu's command; at the next pause it writes the seconds that passed into the file that
// KARVETH_BENCHOUT names.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/guest/runtrace/session.h"
#include "karveth/threads.h"

namespace {

constexpr WPARAM kRuncommand = 2201;    // Debug > Run
constexpr WPARAM kTracecommand = 2212;  // Debug > Trace into
constexpr unsigned long kSetkeep = 0x24200;  // an active breakpoint that keeps its condition
constexpr int kConditionname = 0x38;

constexpr int kPaused = 1;  // Getstatus

HWND gMainwindow;
bool gStarted, gFinished;
LARGE_INTEGER gStart;

template <typename Service>
Service Find(const char* name) {
  return reinterpret_cast<Service>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), name)));
}

void Start() {
  const char* mode = std::getenv("KARVETH_BENCH");
  if (!mode) return;
  const uint32_t threadid = Find<uint32_t (*)()>("Getcputhreadid")();
  Thread* thread = Find<Thread* (*)(uint32_t)>("Findthread")(threadid);
  if (!thread) return;
  gStarted = true;
  Registers* registers = &thread->registers;
  if (std::strncmp(mode, "trace ", 6) == 0) {
    Find<void (*)(unsigned long)>("Settracecount")(std::strtoul(mode + 6, nullptr, 10));
    Find<int (*)(Registers*)>("Startruntrace")(registers);
    QueryPerformanceCounter(&gStart);
    PostMessageA(gMainwindow, WM_COMMAND, kTracecommand, 0);
  } else {
    Find<int (*)(unsigned long, unsigned long, unsigned char, unsigned long)>("Setbreakpointext")(kLoop, kSetkeep, 0,
                                                                                                  0);
    Find<int (*)(unsigned long, int, const char*)>("Insertname")(kLoop, kConditionname, "EAX==0FFFFFFFF");
    QueryPerformanceCounter(&gStart);
    PostMessageA(gMainwindow, WM_COMMAND, kRuncommand, 0);
  }
}

void Finish() {
  LARGE_INTEGER end, frequency;
  QueryPerformanceCounter(&end);
  QueryPerformanceFrequency(&frequency);
  const char* path = std::getenv("KARVETH_BENCHOUT");
  if (!path) return;
  if (FILE* file = std::fopen(path, "w")) {
    std::fprintf(file, "%.6f\n", double(end.QuadPart - gStart.QuadPart) / double(frequency.QuadPart));
    std::fclose(file);
  }
}

}  // namespace

extern "C" __declspec(dllexport) int _KRVT_Plugindata(char* shortname) {
  std::strcpy(shortname, "Benchmark");
  return 110;
}

extern "C" __declspec(dllexport) int _KRVT_Plugininit(int, HWND mainwindow, unsigned long*) {
  gMainwindow = mainwindow;
  return 0;
}

extern "C" __declspec(dllexport) void _KRVT_Pluginmainloop(DEBUG_EVENT*) {
  if (!gStarted && Find<int (*)()>("Getstatus")() == kPaused) Start();
}

extern "C" __declspec(dllexport) int _KRVT_Paused(int, void*) {
  if (gStarted && !gFinished) {
    gFinished = true;
    Finish();
  }
  return 0;
}
