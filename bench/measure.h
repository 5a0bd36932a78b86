// What benchmarks share: timing a piece of work, and the line that scripts/bench collects.
//
//   const double ours = Bestseconds([&] { Compress(...); });
//   const double theirs = Bestseconds([&] { Reference(...); });
//   Reportratio("compress-random-20k", theirs / ours);   // above 1: ours is faster
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>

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
