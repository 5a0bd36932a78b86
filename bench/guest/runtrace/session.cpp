/*
 * Runs the looper in two ways: under a debug loop in this process, and under a copy of Karveth in
 * a temporary folder. In the first, Startbare hands back the debuggee stopped on a debug event
 * that has not been continued; Next and Endbare begin by continuing that stored event, so they
 * must follow a successful Startbare. In the second, the mode and the result path travel in
 * environment variables, and the time comes back through a file.
 */
#include "bench/guest/runtrace/session.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// The kit: the benchmarks beside dist\ and debuggees\.
std::string Kitfile(const char* path) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string folder(self);
  // Keeps the final backslash: C:\kit\trace.exe leaves C:\kit\. With no backslash, npos + 1 wraps
  // to 0 and the path stays relative.
  folder.resize(folder.find_last_of('\\') + 1);
  return folder + path;
}

}  // namespace

double Seconds(LARGE_INTEGER start, LARGE_INTEGER end) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
}

Baredebuggee Startbare() {
  Baredebuggee debuggee;
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  std::string command = "\"" + Kitfile("debuggees\\looper.exe") + "\"";
  // Windows delivers debug events only to the thread that created the process, so the later calls
  // on this debuggee must come from the same thread.
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr,
                      &startup, &debuggee.process))
    return debuggee;
  bool armed = false;
  uint8_t original = 0;
  while (WaitForDebugEvent(&debuggee.event, INFINITE)) {
    const DEBUG_EVENT& e = debuggee.event;
    if (e.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) return debuggee;
    if (e.dwDebugEventCode == EXCEPTION_DEBUG_EVENT &&
        e.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT) {
      const auto address =
          static_cast<uint32_t>(reinterpret_cast<uintptr_t>(e.u.Exception.ExceptionRecord.ExceptionAddress));
      if (!armed) {
        original = Poke(debuggee, kEntry, kInt3);  // the system's breakpoint: stop again at the entry
        armed = true;
      } else if (address == kEntry) {
        // The INT3 has run, so Eip is 0x00401001. Both the byte and Eip must go back, or the first
        // command would resume in its middle.
        Poke(debuggee, kEntry, original);
        CONTEXT context{};
        context.ContextFlags = CONTEXT_CONTROL;
        HANDLE thread = OpenThread(THREAD_ALL_ACCESS, FALSE, e.dwThreadId);
        GetThreadContext(thread, &context);
        context.Eip = kEntry;
        SetThreadContext(thread, &context);
        CloseHandle(thread);
        // Returns without continuing the event, which holds the debuggee at its entry until the
        // first Next.
        debuggee.ok = true;
        return debuggee;
      }
    }
    ContinueDebugEvent(e.dwProcessId, e.dwThreadId, DBG_CONTINUE);
  }
  return debuggee;
}

uint8_t Poke(const Baredebuggee& debuggee, uint32_t address, uint8_t byte) {
  uint8_t previous = 0;
  SIZE_T done = 0;
  ReadProcessMemory(debuggee.process.hProcess, reinterpret_cast<void*>(address), &previous, 1, &done);
  WriteProcessMemory(debuggee.process.hProcess, reinterpret_cast<void*>(address), &byte, 1, &done);
  return previous;
}

bool Next(Baredebuggee& debuggee) {
  ContinueDebugEvent(debuggee.event.dwProcessId, debuggee.event.dwThreadId, DBG_CONTINUE);
  // Thread, module and output events are passed over here; exceptions, single steps included, go
  // to the caller.
  for (;;) {
    if (!WaitForDebugEvent(&debuggee.event, INFINITE)) return false;
    const DWORD code = debuggee.event.dwDebugEventCode;
    if (code == EXIT_PROCESS_DEBUG_EVENT) return false;
    if (code == EXCEPTION_DEBUG_EVENT) return true;
    ContinueDebugEvent(debuggee.event.dwProcessId, debuggee.event.dwThreadId, DBG_CONTINUE);
  }
}

void Endbare(Baredebuggee& debuggee) {
  // Terminating before the pending event is continued keeps the looper from running on. The loop
  // then drains events up to the process exit, giving up after two seconds without one.
  TerminateProcess(debuggee.process.hProcess, 0);
  ContinueDebugEvent(debuggee.event.dwProcessId, debuggee.event.dwThreadId, DBG_CONTINUE);
  DEBUG_EVENT event;
  while (WaitForDebugEvent(&event, 2000)) {
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
    if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) break;
  }
  CloseHandle(debuggee.process.hProcess);
  CloseHandle(debuggee.process.hThread);
}

double Timekarveth(const std::string& mode) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string folder = std::string(temp) + "karveth-bench-" + std::to_string(GetCurrentProcessId()) + "\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  CopyFileA(Kitfile("dist\\karveth.exe").c_str(), (folder + "karveth.exe").c_str(), FALSE);
  CopyFileA(Kitfile("debuggees\\benchplugin.dll").c_str(), (folder + "benchplugin.dll").c_str(), FALSE);
  CopyFileA(Kitfile("debuggees\\looper.exe").c_str(), (folder + "looper.exe").c_str(), FALSE);
  const std::string result = folder + "result.txt";
  // A leftover result in a folder of the same process id would be taken for this run's time.
  DeleteFileA(result.c_str());
  // Set before CreateProcessA, whose null environment argument makes the child inherit these.
  SetEnvironmentVariableA("KARVETH_BENCH", mode.c_str());
  SetEnvironmentVariableA("KARVETH_BENCHOUT", result.c_str());

  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION karveth{};
  std::string command = "\"" + folder + "karveth.exe\" looper.exe";
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup, &karveth))
    return -1;
  double seconds = -1;
  for (int wait = 0; wait < 6000 && seconds < 0; wait++) {  // ten minutes at most
    Sleep(100);
    std::ifstream file(result);
    double value = 0;
    // A missing or still empty file fails the extraction, so seconds stays at -1 and the polling
    // goes on.
    if (file >> value) seconds = value;
    if (WaitForSingleObject(karveth.hProcess, 0) == WAIT_OBJECT_0) break;
  }
  TerminateProcess(karveth.hProcess, 0);
  WaitForSingleObject(karveth.hProcess, 10000);
  CloseHandle(karveth.hProcess);
  CloseHandle(karveth.hThread);
  return seconds;
}
