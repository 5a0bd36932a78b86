// Measures Disasm over the code section of a DLL (the first argument, or KARVETH_TESTDLL) against Zydis:
//   disasm-text    mode 3 (hex dump and text) against Zydis's full decode and Intel formatting
//   disasm-length  mode 0 (length only) against Zydis's minimal decode
// Each line is "name ratio", the ratio being Zydis's time over ours, so above 1 means faster.
#include <Zydis/Zydis.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include "base/file.h"
#include "bench/measure.h"
#include "karveth/disasm.h"
#include "tests/fake/peimage.h"

namespace {

// Seconds that one run takes.
double Timed(const std::function<uint64_t()>& run, uint64_t& sink) {
  const auto start = std::chrono::steady_clock::now();
  sink += run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Their time over ours, each the best of runs taken in turn, so that a busy moment of the machine hits both alike.
double Ratio(const std::function<uint64_t()>& theirs, const std::function<uint64_t()>& ours) {
  double besttheirs = 1e9, bestours = 1e9;
  uint64_t sink = 0;
  for (int i = 0; i < 15; i++) {
    besttheirs = std::min(besttheirs, Timed(theirs, sink));
    bestours = std::min(bestours, Timed(ours, sink));
  }
  if (sink == 42) std::puts("");
  return besttheirs / bestours;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = Benchdll(argc, argv, "disasmbench");
  if (!path) return 2;
  const Bytebuffer image = Readwholefile(path);
  const Byteview code = Filecodesection(image.span());
  const uint32_t codesize = static_cast<uint32_t>(code.size());
  if (code.empty()) {
    std::fprintf(stderr, "disasmbench: %s has no code section\n", path);
    return 1;
  }
  ZydisDecoder decoder;
  ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LEGACY_32, ZYDIS_STACK_WIDTH_32);
  ZydisDecoder minimal = decoder;
  ZydisDecoderEnableMode(&minimal, ZYDIS_DECODER_MODE_MINIMAL, ZYAN_TRUE);
  ZydisFormatter formatter;
  ZydisFormatterInit(&formatter, ZYDIS_FORMATTER_STYLE_INTEL);

  const auto ours = [&](int mode) {
    return [&code, codesize, mode] {
      static Disasmresult result;
      uint64_t total = 0;
      for (uint32_t offset = 0; offset < codesize;) {
        const uint32_t length =
            Disasm(code.data() + offset, codesize - offset, 0x10001000 + offset, nullptr, &result, mode, 0);
        offset += length;
        total += static_cast<uint8_t>(result.text[0]) + length;
      }
      return total;
    };
  };
  const auto theirs = [&](bool format) {
    return [&, format] {
      uint64_t total = 0;
      ZydisDecodedInstruction instruction;
      ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
      char text[256];
      for (uint32_t offset = 0; offset < codesize;) {
        ZyanStatus status;
        if (format) {
          status = ZydisDecoderDecodeFull(&decoder, code.data() + offset, codesize - offset, &instruction, operands);
          if (ZYAN_SUCCESS(status))
            ZydisFormatterFormatInstruction(&formatter, &instruction, operands, instruction.operand_count_visible, text,
                                            sizeof text, 0x10001000 + offset, nullptr);
        } else {
          status =
              ZydisDecoderDecodeInstruction(&minimal, nullptr, code.data() + offset, codesize - offset, &instruction);
        }
        const uint32_t length = ZYAN_SUCCESS(status) ? instruction.length : 1;
        offset += length;
        total += length + static_cast<uint8_t>(text[0]);
      }
      return total;
    };
  };
  std::printf("disasm-text %.2f\n", Ratio(theirs(true), ours(DISASMMODE_TEXT)));
  std::printf("disasm-length %.2f\n", Ratio(theirs(false), ours(DISASMMODE_LENGTH)));
  return 0;
}
