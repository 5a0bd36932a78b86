// Placing a memory range of a module in its file and a file range back in memory.
#include <cstring>

#include "karveth/session.h"
#include "tests/fake/debuggee.h"
#include "tests/unit/check.h"
#include "views/dump/imageplace.h"

namespace {

// Code at 0x401000 from file offset 0x400 (0x800 bytes), data at 0x402000 from 0xC00 (0x200 bytes).
Module Samplemodule(Sectionheader (&sections)[2]) {
  Module module{};
  module.base = 0x400000;
  module.size = 0x3000;
  std::memcpy(module.shortname, "COUNTER", 7);
  module.headersize = 0x400;
  sections[0] = {{'.', 't', 'e', 'x', 't'}, 0x800, 0x1000, 0x800, 0x400};
  sections[1] = {{'.', 'd', 'a', 't', 'a'}, 0x10, 0x2000, 0x200, 0xC00};
  module.sections = sections;
  module.sectioncount = 2;
  return module;
}

}  // namespace

TEST_CASE("memory ranges are placed in the module's file and back") {
  Fakereset();
  Sectionheader sections[2];
  Module* module = Fakemodule(Samplemodule(sections));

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
