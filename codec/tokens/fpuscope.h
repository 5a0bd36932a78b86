// Float arithmetic of the command language never traps: the scope masks every floating-point exception and, on
// every way out, clears what was raised and restores the caller's masks and flags.
#pragma once

#include <cfenv>

class Maskedfpu {
 public:
  Maskedfpu() { feholdexcept(&saved_); }
  ~Maskedfpu() { fesetenv(&saved_); }
  Maskedfpu(const Maskedfpu&) = delete;
  Maskedfpu& operator=(const Maskedfpu&) = delete;

 private:
  fenv_t saved_;
};
