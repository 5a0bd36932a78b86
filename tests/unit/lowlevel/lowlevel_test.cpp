#include <Zydis/Zydis.h>

#include <string>
#include <vector>

#include "engine/lowlevel/arithmetic.h"
#include "engine/lowlevel/cpufeatures.h"
#include "engine/lowlevel/crc.h"
#include "engine/lowlevel/injection.h"
#include "engine/lowlevel/profilecount.h"
#include "tests/unit/check.h"

namespace {

// The commands of a template as an independent disassembler reads them, one line each.
std::vector<std::string> Listing(const Injectiontemplate& stub) {
  std::vector<std::string> lines;
  for (uint32_t offset = 0; offset < stub.codesize;) {
    ZydisDisassembledInstruction instruction;
    if (!ZYAN_SUCCESS(ZydisDisassembleIntel(ZYDIS_MACHINE_MODE_LEGACY_32, 0, stub.code + offset, stub.codesize - offset,
                                            &instruction)))
      break;
    lines.push_back(instruction.text);
    offset += instruction.info.length;
  }
  return lines;
}

}  // namespace

TEST_CASE("lowlevel: the block CRC is CRC-32/MPEG-2") {
  CHECK(Blockcrc("123456789", 9) == 0x0376E6E7);
  CHECK(Blockcrc(nullptr, 0) == 0xFFFFFFFF);
  CHECK(Blockcrc("\0", 1) == 0x4E08BFB4);
}

TEST_CASE("lowlevel: a 64-bit number divides by 32 bits unless the quotient is too wide") {
  const struct {
    uint32_t low, high, divisor, quotient;
  } cases[] = {
      {0x0, 0x1, 0x2, 0x80000000}, {0x0, 0x2, 0x2, 0xFFFFFFFF}, {0x12345678, 0x0, 0x0, 0},
      {0x12345678, 0x9, 0x0, 0},   {1000000, 0x0, 1000, 1000},  {0xFFFFFFFF, 0x3E7, 1000, 0xFFFFFFFF},
  };
  for (const auto& test : cases) CHECK(Divide64(test.low, test.high, test.divisor) == test.quotient);
}

TEST_CASE("lowlevel: profile hits count only the records inside the range") {
  const uint32_t records[] = {0x1000, 0, 0x1003, 8, 0x0FFF, 16, 0x1004, 24, 0x1003, 32};
  uint32_t counters[4] = {};
  CHECK(Countprofilehits(0x1000, 4, counters, records, 5) == 3);
  CHECK(counters[0] == 1);
  CHECK(counters[3] == 2);
}

TEST_CASE("lowlevel: the injected code reads as intended") {
  CHECK(Listing(gReadssetemplate) ==
        std::vector<std::string>{"int3", "movaps [esi], xmm0", "movaps [esi+0x10], xmm1", "movaps [esi+0x20], xmm2",
                                 "movaps [esi+0x30], xmm3", "movaps [esi+0x40], xmm4", "movaps [esi+0x50], xmm5",
                                 "movaps [esi+0x60], xmm6", "movaps [esi+0x70], xmm7", "stmxcsr [esi+0x80]", "int3"});
  CHECK(Listing(gWritessetemplate) ==
        std::vector<std::string>{"int3", "movaps xmm0, [esi]", "movaps xmm1, [esi+0x10]", "movaps xmm2, [esi+0x20]",
                                 "movaps xmm3, [esi+0x30]", "movaps xmm4, [esi+0x40]", "movaps xmm5, [esi+0x50]",
                                 "movaps xmm6, [esi+0x60]", "movaps xmm7, [esi+0x70]", "ldmxcsr [esi+0x80]", "int3"});
  CHECK(Listing(gDescriptortemplate) ==
        std::vector<std::string>{"int3", "sidt [esi]", "sgdt [esi+0x08]", "sldt [esi+0x10]", "int3"});
  CHECK(Listing(gWindowproctemplate) ==
        std::vector<std::string>{"int3", "push 0xFFFFFFFC", "push eax", "call ecx", "mov [esi], eax", "int3"});
  CHECK(gWindowproctemplate.stackbytes == 64);
  CHECK(gWritessetemplate.datamode == INJECTDATA_COPYIN);
}

TEST_CASE("lowlevel: the processor reports its features") {
  // Every processor that runs these tests has CPUID and SSE.
  CHECK((Getcpufeatures() & CPUFEATURE_SSE) != 0);
}
