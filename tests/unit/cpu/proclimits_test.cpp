// Procedure limits over a small analysed code section.
#include <array>

#include "karveth/analysis.h"
#include "karveth/cpu.h"
#include "tests/fake/debuggee.h"
#include "tests/unit/check.h"

namespace {

constexpr uint32_t kBlock = 0x401000;
constexpr uint32_t kCode = 0x401010;  // the code section starts 16 bytes into the block

constexpr uint8_t Map(int procedure, int type) { return static_cast<uint8_t>(procedure | type); }

// Two procedures: 0x401010..0x401016 (last command a 2-byte one at 0x401014), then data, then 0x40101A..0x40101B
// whose one-byte last command ends the code section.
std::array<uint8_t, 12> gMap = {
    Map(ANA_PROCSTART, ANA_CALLDEST), Map(ANA_PROCBODY, ANA_CODECONT), Map(ANA_PROCBODY, ANA_COMMAND), Map(ANA_PROCBODY, ANA_CODECONT),
    Map(ANA_PROCEND, ANA_COMMAND),    ANA_CODECONT,                ANA_BYTE,                   ANA_BYTE,
    ANA_BYTE,                     ANA_BYTE,                    Map(ANA_PROCSTART, ANA_CALLDEST), Map(ANA_PROCEND, ANA_COMMAND),
};

void Layanalysedcode(uint32_t blockbase) {
  Fakereset();
  Memoryblock block{};
  block.base = blockbase;
  block.size = 0x1000;
  Fakeblock(block);
  Module module = Modulerecord(0x400000, 0x2000, "code");
  module.codebase = kCode;
  module.codesize = static_cast<uint32_t>(gMap.size());
  module.analysismap = gMap.data();
  Fakemodule(module);
}

}  // namespace

TEST_CASE("procedure limits follow the procedure bits of the analysis") {
  Layanalysedcode(kCode);  // a block that begins with the code section
  struct Case {
    uint32_t address;
    uint32_t begin, end, previous, next;
    int limits;
    uint32_t start, stop;
  };
  const Case cases[] = {
      {0x401010, 0x401010, 0x401014, 0, 0x40101A, 0, 0x401010, 0x401016},         // first byte: itself; none before
      {0x401012, 0x401010, 0x401014, 0x401010, 0x40101A, 0, 0x401010, 0x401016},  // inside: its own start
      {0x401014, 0x401010, 0x401014, 0x401010, 0x40101A, 0, 0x401010, 0x401016},  // last command; end past its bytes
      {0x401017, 0, 0, 0x401010, 0x40101A, -1, 0, 0},                             // data between procedures
      {0x40101A, 0x40101A, 0x40101B, 0x401010, 0, 0, 0x40101A, 0x40101C},         // one-byte end of the section
      {0x500000, 0, 0, 0, 0, -1, 0, 0},                                           // outside every module
  };
  for (const Case& test : cases) {
    CAPTURE(test.address);
    CHECK(Findprocbegin(test.address) == test.begin);
    CHECK(Findprocend(test.address) == test.end);
    CHECK(Findprevproc(test.address) == test.previous);
    CHECK(Findnextproc(test.address) == test.next);
    uint32_t start = 0, stop = 0;
    CHECK(Getproclimits(test.address, &start, &stop) == test.limits);
    CHECK(start == test.start);
    CHECK(stop == test.stop);
  }
}

TEST_CASE("a block whose base has no analysis finds no beginning, but ends and next procedures still") {
  Layanalysedcode(kBlock);  // the block starts in the header, before the code section
  CHECK(Findprocbegin(0x401012) == 0);
  CHECK(Findprevproc(0x40101A) == 0);
  CHECK(Findprocend(0x401012) == 0x401014);
  CHECK(Findnextproc(0x401012) == 0x40101A);
  CHECK(Getproclimits(0x401012, nullptr, nullptr) == -1);
}
