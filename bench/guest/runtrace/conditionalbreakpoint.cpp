// conditional-breakpoint: passes per second of a breakpoint whose condition is false, over those of a bare debug
// loop that does the same with the fewest calls: at each hit read the registers, test EAX, step over the original
// byte and put the INT3 back.
#include <cstdio>

#include "bench/guest/runtrace/session.h"
#include "bench/measure.h"

namespace {

double Barepasses(int& passes) {
  passes = 0;
  Baredebuggee debuggee = Startbare();
  if (!debuggee.ok) return -1;
  HANDLE thread = OpenThread(THREAD_ALL_ACCESS, FALSE, debuggee.event.dwThreadId);
  const uint8_t original = Poke(debuggee, kLoop, kInt3);
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  while (Next(debuggee)) {
    const auto& exception = debuggee.event.u.Exception.ExceptionRecord;
    if (exception.ExceptionCode != EXCEPTION_BREAKPOINT) break;  // the HLT after the loop
    CONTEXT context{};
    context.ContextFlags = CONTEXT_FULL;
    GetThreadContext(thread, &context);
    if (context.Eax == 0xFFFFFFFF) break;  // the condition, never true here
    passes++;
    context.Eip = kLoop;
    context.EFlags |= 0x100;
    SetThreadContext(thread, &context);
    Poke(debuggee, kLoop, original);
    if (!Next(debuggee)) break;
    Poke(debuggee, kLoop, kInt3);
  }
  QueryPerformanceCounter(&end);
  CloseHandle(thread);
  Endbare(debuggee);
  return Seconds(start, end);
}

}  // namespace

int main() {
  int passes = 0;
  const double bare = Barepasses(passes);
  const double ours = Timekarveth("condition");
  std::printf("bare %.3f s for %d passes, Karveth %.3f s for %u\n", bare, passes, ours, kLoopcount);
  if (bare <= 0 || ours <= 0 || passes == 0) return 1;
  Reportratio("conditional-breakpoint", (kLoopcount / ours) / (passes / bare));
  return 0;
}
