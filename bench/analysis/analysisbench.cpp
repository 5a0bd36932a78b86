// Measures Analysecode over the code section of a DLL (the first argument, or KARVETH_TESTDLL), laid down in the
// fake debuggee as the loader would map it.
#include <Zydis/Zydis.h>

#include <cstdio>
#include <vector>

#include "analysis/names/nametable.h"
#include "base/file.h"
#include "bench/measure.h"
#include "engine/session/session.h"
#include "karveth/analyser.h"
#include "karveth/analysis.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"
#include "tests/fake/analyserhost.h"
#include "tests/fake/debuggee.h"

namespace {

constexpr uint32_t kLargecode = 4u << 20;     // bytes of code for the scaling measurement, at least
constexpr uint32_t kLargebase = 0x20000000;  // where that code is laid

void Freshtables() {
  Destroynametable();
  Createnametable();
  Freshanalysistables();
}

double Analysisseconds(Module* module, uint32_t codesize) {
  module->codesize = codesize;
  return Bestseconds([&] {
    Freshtables();
    Analysecode(module);
  }, 3);
}

double Zydisseconds(const uint8_t* code, uint32_t size, uint32_t address) {
  ZydisDecoder decoder;
  ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LEGACY_32, ZYDIS_STACK_WIDTH_32);
  ZydisFormatter formatter;
  ZydisFormatterInit(&formatter, ZYDIS_FORMATTER_STYLE_INTEL);
  uint64_t sink = 0;
  const double seconds = Bestseconds([&] {
    ZydisDecodedInstruction instruction;
    ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
    char text[256] = "";
    for (uint32_t offset = 0; offset < size;) {
      const ZyanStatus status = ZydisDecoderDecodeFull(&decoder, code + offset, size - offset, &instruction, operands);
      if (ZYAN_SUCCESS(status))
        ZydisFormatterFormatInstruction(&formatter, &instruction, operands, instruction.operand_count_visible, text,
                                        sizeof text, address + offset, nullptr);
      const uint32_t length = ZYAN_SUCCESS(status) ? instruction.length : 1;
      offset += length;
      sink += length + static_cast<uint8_t>(text[0]);
    }
  });
  if (sink == 42) std::puts("");
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = Benchdll(argc, argv, "analysisbench");
  if (!path) return 2;
  const Bytebuffer image = Readwholefile(path);
  Createnametable();
  Module* module = Fakeimage(image.span(), 0, path, true);
  if (!module || module->codesize == 0) {
    std::fprintf(stderr, "analysisbench: %s is no 32-bit image with code\n", path);
    return 1;
  }
  const uint32_t fullsize = module->codesize;
  std::vector<uint8_t> code(fullsize);
  Readmemory(code.data(), module->codebase, fullsize, MEMMODE_USER);
  std::fprintf(stderr, "code section of %u bytes\n", fullsize);

  const double analysis = Analysisseconds(module, fullsize);
  Reportratio("analysis", analysis / Zydisseconds(code.data(), fullsize, module->codebase));

  // A large module: the DLL's code repeated until it fills 4 MB, at a base of its own.
  std::vector<uint8_t> repeated;
  while (repeated.size() < kLargecode) repeated.insert(repeated.end(), code.begin(), code.end());
  Module large{};
  large.base = kLargebase;
  large.size = static_cast<uint32_t>(repeated.size()) + 0x1000;
  large.codebase = kLargebase + 0x1000;
  large.codesize = static_cast<uint32_t>(repeated.size());
  std::snprintf(large.shortname, sizeof large.shortname, "LARGE");
  Fakememory(large.codebase, repeated);
  Module* largemodule = Fakemodule(large);
  const uint32_t largesize = largemodule->codesize;
  const double largeperbyte = Analysisseconds(largemodule, largesize) / largesize;
  const double smallperbyte = Analysisseconds(largemodule, largesize / 10) / (largesize / 10);
  largemodule->codesize = largesize;
  Reportratio("analysis-scaling", largeperbyte / smallperbyte);
  module->codesize = fullsize;
  Fakereset();
  return 0;
}
