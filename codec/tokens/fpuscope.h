// Float arithmetic of the command language never traps and keeps the x87's full 64-bit mantissa: the scope masks
// every floating-point exception, sets extended precision and, on every way out, restores the caller's control word,
// masks and flags.
#pragma once

#include <cfenv>
#include <cstdint>

class Maskedfpu {
 public:
  Maskedfpu() {
    feholdexcept(&saved_);
#if defined(__i386__)
    // A thread may run with the 53-bit precision that Windows gives new threads; long double needs all 64 bits.
    constexpr uint16_t kExtendedprecision = 0x0300;
    uint16_t control;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    control |= kExtendedprecision;
    __asm__ volatile("fldcw %0" : : "m"(control));
#endif
  }
  ~Maskedfpu() { fesetenv(&saved_); }
  Maskedfpu(const Maskedfpu&) = delete;
  Maskedfpu& operator=(const Maskedfpu&) = delete;

 private:
  fenv_t saved_;
};
