// Placing a memory range of a module in its file and a file range back in memory.
#include "karveth/session.h"
#include "tests/fake/debuggee.h"
#include "tests/fake/samplemodule.h"
#include "tests/unit/check.h"
#include "views/dump/imageplace.h"

TEST_CASE("memory ranges are placed in the module's file and back") {
  Fakereset();
  Samplemoduleparts parts;
  Module* module = Fakemodule(Samplemodule(parts));

  struct Case {
    uint32_t start, end;
    uint32_t shown, filestart, fileend;
  };
  const Case cases[] = {
      {0x401010, 0x401014, 0x410, 0x410, 0x414},  // inside the code
      {0x401010, 0x401010, 0x410, 0, 0},          // nothing selected: still shown at its place
      {0x4017FE, 0x402002, 0xBFE, 0xBFE, 0xC02},  // across a gap in memory: shorter in the file
      {0x402300, 0x402310, 0, 0, 0},              // past the data's file bytes
      {0x500000, 0x500010, 0, 0, 0},              // outside the module
  };
  for (const Case& c : cases) {
    CAPTURE(c.start);
    const Filerange range = Placeinfile(module, c.start, c.end);
    CHECK(range.shown == c.shown);
    CHECK(range.start == c.filestart);
    CHECK(range.end == c.fileend);
  }

  CHECK(Imageaddressof(*module, 0x410, 4) == 0x401010u);
  CHECK(Imageaddressof(*module, 0xC00, 0x200) == 0x402000u);
  CHECK_FALSE(Imageaddressof(*module, 0xBFE, 4).has_value());  // runs from one section's bytes into the next
}
