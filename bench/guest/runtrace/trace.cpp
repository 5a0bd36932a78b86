// trace: commands per second of a run trace (Ctrl+F11) over those of a bare single-step loop.
#include <cstdio>
#include <string>

#include "bench/guest/runtrace/session.h"
#include "bench/measure.h"

namespace {

constexpr int kSteps = 4000;

// Single-steps the looper from its entry: set the trap flag, continue, wait, as few calls as a step needs.
double Barestepping() {
  Baredebuggee debuggee = Startbare();
  if (!debuggee.ok) return -1;
  HANDLE thread = OpenThread(THREAD_ALL_ACCESS, FALSE, debuggee.event.dwThreadId);
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  for (int step = 0; step < kSteps; step++) {
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    GetThreadContext(thread, &context);
    context.EFlags |= 0x100;
    SetThreadContext(thread, &context);
    if (!Next(debuggee)) break;
  }
  QueryPerformanceCounter(&end);
  CloseHandle(thread);
  Endbare(debuggee);
  return Seconds(start, end);
}

}  // namespace

int main() {
  const double bare = Barestepping();
  const double ours = Timekarveth("trace " + std::to_string(kSteps));
  std::printf("bare %.3f s, Karveth %.3f s for %d steps\n", bare, ours, kSteps);
  if (bare <= 0 || ours <= 0) return 1;
  Reportratio("trace", bare / ours);
  return 0;
}
