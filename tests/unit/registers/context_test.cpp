// Decoding a thread's CONTEXT into Registers and back, and the DR7 that the hardware slots make.
#include "engine/registers/context.h"

#include <array>
#include <cstring>

#include "base/bytes.h"
#include "engine/registers/debugregisters.h"
#include "tests/unit/check.h"

namespace {

std::array<uint8_t, CONTEXT_SIZE> Samplecontext() {
  std::array<uint8_t, CONTEXT_SIZE> context{};
  for (size_t i = 0; i < context.size(); ++i) context[i] = static_cast<uint8_t>(i * 7 + 1);
  Store<uint32_t>(&context[CONTEXT_EAX], 0x11111111);
  Store<uint32_t>(&context[CONTEXT_EDI], 0x88888888);
  Store<uint32_t>(&context[CONTEXT_EIP], 0x00401000);
  Store<uint32_t>(&context[CONTEXT_EFLAGS], 0x246);
  Store<uint32_t>(&context[CONTEXT_FPUSTATUS], 3u << 11);  // top = 3
  Store<uint32_t>(&context[CONTEXT_FPUTAGS], 0xABCD5AF0);
  Store<uint32_t>(&context[CONTEXT_FS], 0x3B);
  return context;
}

}  // namespace

TEST_CASE("a context decodes by physical FPU register and writes back byte for byte") {
  std::array<uint8_t, CONTEXT_SIZE> context = Samplecontext();
  Registers registers{};
  registers.changed = registers.userchanged = 1;
  Decodecontext(context, registers);
  CHECK(registers.changed == 0);
  CHECK(registers.general[0] == 0x11111111);
  CHECK(registers.general[7] == 0x88888888);
  CHECK(registers.eip == 0x401000);
  CHECK(registers.fputop == 3);
  // Physical register 0 is ST(5) when the top is 3.
  CHECK(std::memcmp(registers.fpu[0].bytes, &context[CONTEXT_FPUREGISTERS + 5 * 10], 10) == 0);
  CHECK(std::memcmp(registers.fpu[3].bytes, &context[CONTEXT_FPUREGISTERS], 10) == 0);
  CHECK(registers.fputags[0] == 0);
  CHECK(registers.fputags[2] == 3);
  CHECK(registers.selectors[4] == 0x3B);

  std::array<uint8_t, CONTEXT_SIZE> written = context;
  Store<uint32_t>(&written[CONTEXT_FLAGS], 0);
  Encodecontext(registers, written);
  Store<uint32_t>(&context[CONTEXT_FLAGS], CONTEXTFLAGS_FULL);
  for (uint32_t i = 0; i < REGISTERS_SEGMENTS; ++i) {  // selectors are written as their 16 bits
    const uint32_t offset = std::array{CONTEXT_ES, CONTEXT_CS, CONTEXT_SS, CONTEXT_DS, CONTEXT_FS, CONTEXT_GS}[i];
    Store<uint32_t>(&context[offset], Load<uint32_t>(&context[offset]) & 0xFFFF);
  }
  CHECK(written == context);

  registers.stepflags = STEPFLAG_TRAP;
  registers.eip = 0x401234;
  Encodetrap(registers, written);
  CHECK(Load<uint32_t>(&written[CONTEXT_EFLAGS]) == (0x246 | EFLAGS_TRAP));
  CHECK(Load<uint32_t>(&written[CONTEXT_EIP]) == 0x401234);
  CHECK(Load<uint32_t>(&written[CONTEXT_FLAGS]) == CONTEXTFLAGS_TRAP);
}

TEST_CASE("descriptors give base, scaled limit and size") {
  struct Case {
    std::array<uint8_t, 8> entry;
    uint32_t base, limit;
    bool big;
  };
  const Case cases[] = {
      {{0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFB, 0xCF, 0x00}, 0, 0xFFFFFFFF, true},      // flat 4 GB code
      {{0xFF, 0x0F, 0x00, 0xE0, 0xFD, 0xF3, 0x40, 0x7F}, 0x7FFDE000, 0xFFF, true},  // a thread's data block
      {{0x34, 0x12, 0x00, 0x10, 0x02, 0xF3, 0x01, 0x00}, 0x21000, 0x11234, false},
  };
  for (const Case& test : cases) {
    const Segmentdescriptor descriptor = Decodedescriptor(test.entry);
    CHECK(descriptor.base == test.base);
    CHECK(descriptor.limit == test.limit);
    CHECK(descriptor.big == test.big);
  }
}

TEST_CASE("DR7 enables each used slot with its access and length") {
  Hardbpslot slots[HARDBP_SLOTS] = {};
  CHECK(Debugcontrol(slots, false) == 0x400);
  slots[0] = {0x401000, 4, HARDBPTYPE_EXEC};  // execution: length 00 whatever the size
  slots[1] = {0x402000, 4, HARDBPTYPE_WRITE};
  slots[3] = {0x403000, 2, HARDBPTYPE_ACCESS};
  const uint32_t dr7 = Debugcontrol(slots, false);
  CHECK(dr7 == (0x400 | 0x1 | 0x4 | 0x40 | 0x100 | (0x1u << 20) | (0x3u << 22) | (0x3u << 28) | (0x1u << 30)));
  CHECK(Debugcontrol(slots, true) == 0x400);
}
