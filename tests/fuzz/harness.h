// What the fuzz harnesses share: the entry point that libFuzzer calls, a check that stops the run on a broken
// promise, and the first bytes of an input taken as the choices of a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/bytes.h"

// Each harness defines this; the replay in the unit tests renames it per harness.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// A reader broke what its header promises: stop, so that the fuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                              \
  do {                                                                                     \
    if (!(condition)) {                                                                    \
      std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                        \
    }                                                                                      \
  } while (0)

// Takes the choices of a run from the front of an input; past its end every choice is 0.
class Fuzzchoices {
 public:
  Fuzzchoices(const uint8_t* data, size_t size) : rest_(data, size) {}
  uint8_t byte() {
    if (rest_.empty()) return 0;
    const uint8_t value = rest_.front();
    rest_ = rest_.subspan(1);
    return value;
  }
  uint32_t word() {
    uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8) value |= uint32_t{byte()} << shift;
    return value;
  }
  // What is left after the choices taken.
  Byteview rest() const { return rest_; }
  std::string_view text() const { return {reinterpret_cast<const char*>(rest_.data()), rest_.size()}; }

 private:
  Byteview rest_;
};
