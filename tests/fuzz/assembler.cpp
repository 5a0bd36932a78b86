// The assembler over any line: every encoding it offers and every constant size, for an address and for a model
// whose jumps stay relative, and in search mode with the register variables.
#include <cstring>
#include <string>

#include "karveth/assemble.h"
#include "tests/fuzz/harness.h"

namespace {

constexpr uint32_t kAddress = 0x401000;
constexpr int kAttempts = 16;  // far more encodings than any command has
constexpr int kConstsizes = 4;

// Assembles the line in every way asked; false once no further encoding exists.
bool Assembleonce(const std::string& line, uint32_t address, int attempt, int constsize) {
  Sequencemodel model{};
  char message[TEXTLEN];
  std::memset(message, 'x', sizeof message);
  const int length = Assemble(line.c_str(), address, &model.model, attempt, constsize, message);
  FUZZ_CHECK(length <= ASM_CODESIZE);
  FUZZ_CHECK(length >= -static_cast<int>(line.size()));
  FUZZ_CHECK(model.model.length == (length > 0 ? length : 0));
  FUZZ_CHECK(std::memchr(message, '\0', TEXTLEN) != nullptr);
  if (length < 0) FUZZ_CHECK(message[0] != '\0');
  return length > 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzzchoices choices(data, size);
  const uint8_t mode = choices.byte();
  std::string line(choices.text());
  line = line.substr(0, line.find('\0'));
  const uint32_t address = (mode & 1) ? 0 : kAddress;
  const int search = (mode & 2) ? ASMATTEMPT_SEARCH : 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    bool any = false;
    for (int constsize = 0; constsize < kConstsizes; ++constsize)
      any |= Assembleonce(line, address, attempt | search, constsize);
    if (!any) break;
  }
  return 0;
}
