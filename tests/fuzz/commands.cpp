// The disassembler over any bytes: every mode, the three syntaxes and the options that shape the text, with and
// without analysis bytes beside the code, and the walks back and forward over the same block.
#include <cstring>

#include "codec/disasm/options.h"
#include "karveth/disasm.h"
#include "tests/fake/debuggee.h"
#include "tests/fuzz/harness.h"

namespace {

constexpr uint32_t kAddress = 0x401000;
constexpr uint32_t kThread = 0x100;
constexpr int kSchemes = 4;

// The text options of one run; each run sets them all, and the previous values come back afterwards.
struct Textoptions {
  int syntax, lowercase, tabs, space, segments, sizes, ssesize, ret;
  static Textoptions current() {
    return {gDisasmsyntax,        gLowercase,     gTabarguments, gExtraspace,
            gShowdefaultsegments, gSizesensitive, gSsesizemode,  gUseret};
  }
  void apply() const {
    gDisasmsyntax = syntax;
    gLowercase = lowercase;
    gTabarguments = tabs;
    gExtraspace = space;
    gShowdefaultsegments = segments;
    gSizesensitive = sizes;
    gSsesizemode = ssesize;
    gUseret = ret;
  }
};

Textoptions Chosenoptions(uint8_t bits) {
  return {bits % 3,        (bits >> 2) & 1, (bits >> 3) & 1, (bits >> 4) & 1,
          (bits >> 5) & 1, (bits >> 6) & 1, (bits >> 7) & 1, (bits >> 1) & 1};
}

bool Terminated(const char* text) { return std::memchr(text, '\0', TEXTLEN) != nullptr; }

void Checkresult(const Disasmresult& result, int mode) {
  if (mode < DISASMMODE_TEXT) return;
  FUZZ_CHECK(Terminated(result.dump));
  FUZZ_CHECK(Terminated(result.text));
  FUZZ_CHECK(Terminated(result.comment));
  for (const char* info : result.operandinfo) FUZZ_CHECK(Terminated(info));
}

void Disassembleall(Byteview code, const uint8_t* decode, int mode) {
  for (uint32_t offset = 0; offset < code.size();) {
    Disasmresult result{};
    const uint32_t remaining = static_cast<uint32_t>(code.size()) - offset;
    const uint32_t length = Disasm(code.data() + offset, remaining, kAddress + offset,
                                   decode ? decode + offset : nullptr, &result, mode, kThread);
    FUZZ_CHECK(length >= 1 && length <= remaining);
    Checkresult(result, mode & DISASMMODE_MASK);
    offset += length;
  }
}

void Walk(Byteview code, const uint8_t* decode, uint8_t count) {
  const uint32_t size = static_cast<uint32_t>(code.size());
  const uint32_t middle = kAddress + size / 2;
  for (const int analysis : {0, 1}) {
    if (analysis && !decode) break;
    const uint32_t back = Disassembleback(code.data(), kAddress, size, middle, count % 128, analysis);
    FUZZ_CHECK(back >= kAddress && back <= middle);
    const uint32_t forward = Disassembleforward(code.data(), kAddress, size, middle, count % 128, analysis);
    FUZZ_CHECK(forward >= middle && forward <= kAddress + size);
  }
  char reason[TEXTLEN];
  Issuspicious(code.data(), size, kAddress, kThread, nullptr, reason);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzzchoices choices(data, size);
  const uint8_t options = choices.byte();
  const uint8_t shape = choices.byte();
  // With analysis bytes, the first half is the code and the second its analysis.
  Byteview code = choices.rest();
  const uint8_t* decode = nullptr;
  if (shape & 1) {
    decode = code.data() + code.size() / 2;
    code = code.first(code.size() / 2);
  }
  if (code.empty()) return 0;

  const Textoptions saved = Textoptions::current();
  Chosenoptions(options).apply();
  Fakereset();
  Fakememory(kAddress, code);
  Registers registers{};
  registers.eip = kAddress;
  Fakethread(kThread, registers, true);
  const int scheme = ((shape >> 1) % (kSchemes + 1)) << DISASMMODE_SCHEMESHIFT;
  for (int mode = DISASMMODE_LENGTH; mode <= DISASMMODE_RUNTRACE; ++mode)
    Disassembleall(code, decode, mode | (mode >= DISASMMODE_TEXT ? scheme : 0));
  Walk(code, decode, shape >> 4);
  Fakereset();
  saved.apply();
  return 0;
}
