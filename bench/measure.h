// What benchmarks share: timing a piece of work, and the line that scripts/bench collects.
//
//   const double ours = Bestseconds([&] { Compress(...); });
//   const double theirs = Bestseconds([&] { Reference(...); });
//   Reportratio("compress-random-20k", theirs / ours);   // above 1: ours is faster
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

// The shortest of REPEATS runs of WORK, in seconds: the run least disturbed by the rest of the machine.
template <typename Work>
double Bestseconds(Work work, int repeats = 7) {
  double best = 1e300;
  for (int run = 0; run < repeats; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

inline void Reportratio(const char* name, double ratio) {
  std::printf("%s %.3f\n", name, ratio);
  std::fflush(stdout);
}

// The DLL that a benchmark measures over: its first argument, or KARVETH_TESTDLL. Null, once the usage is printed,
// when neither names one.
inline const char* Benchdll(int argc, char** argv, const char* program) {
  const char* path = argc > 1 ? argv[1] : std::getenv("KARVETH_TESTDLL");
  if (!path) std::fprintf(stderr, "usage: %s DLL (or set KARVETH_TESTDLL; scripts/testdll fetches one)\n", program);
  return path;
}
