// Holding the debuggee still while its memory or protections change under it.
#pragma once

#include "karveth/platform.h"

// Suspends every thread of the threads table while the debuggee runs, and resumes each once when it goes. These
// suspensions are Windows's own count; the debugger's suspension counts in the Thread records do not change.
class Frozenthreads {
 public:
  Frozenthreads();
  ~Frozenthreads();
  Frozenthreads(const Frozenthreads&) = delete;
  Frozenthreads& operator=(const Frozenthreads&) = delete;

 private:
  bool frozen_ = false;
};
