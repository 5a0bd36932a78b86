#include "engine/events/sfxtrace.h"
#include "karveth/disasm.h"
#include "tests/unit/check.h"

namespace {

// A self-extractor: code at 00401000..00402FFF as the header gives it, the entry in a section above it.
Module Extractor(uint32_t savedentry) {
  Module module{};
  module.base = 0x400000;
  module.codebase = 0x401000;
  module.headercodesize = 0x2000;
  module.codesize = 0x5000;  // extended over the extractor
  module.entry = 0x405010;
  module.realsfxentry = savedentry;
  return module;
}

}  // namespace

TEST_CASE("an execution in the watched code is the entry unless it is a jump or a return, or not the saved one") {
  const Module fresh = Extractor(0);
  CHECK(Entryoutsideoriginalcode(fresh));
  Module plain = fresh;
  plain.entry = 0x401800;
  CHECK_FALSE(Entryoutsideoriginalcode(plain));
  CHECK(Judgesfxexecution(&fresh, 0x401000, CMDCLASS_PLAIN, true) == Sfxverdict::possible);
  CHECK(Judgesfxexecution(&fresh, 0x401000, CMDCLASS_JMP, true) == Sfxverdict::passon);
  CHECK(Judgesfxexecution(&fresh, 0x401000, CMDCLASS_RET | CMDTYPE_RARE, true) == Sfxverdict::passon);
  CHECK(Judgesfxexecution(nullptr, 0x401000, CMDCLASS_CALL, true) == Sfxverdict::possible);

  const Module learned = Extractor(0x401234);
  CHECK(Judgesfxexecution(&learned, 0x401234, CMDCLASS_JMP, true) == Sfxverdict::learned);
  CHECK(Judgesfxexecution(&learned, 0x401000, CMDCLASS_PLAIN, true) == Sfxverdict::passon);
  CHECK(Judgesfxexecution(&learned, 0x401000, CMDCLASS_PLAIN, false) == Sfxverdict::possible);
  // A saved entry outside the original code is not trusted, even inside the extended code range.
  const Module stale = Extractor(0x404000);
  CHECK_FALSE(Usesavedsfxentry(&stale, true));
  CHECK(Judgesfxexecution(&stale, 0x401000, CMDCLASS_PLAIN, true) == Sfxverdict::possible);
}

TEST_CASE("the extractor's pages open once for writing and for reading, and the pair is shown when it changes") {
  Membreakpoint breakpoint{};
  Sfxpages pages{};
  CHECK(Opensfxpage(breakpoint, pages, 0x401000, false));
  CHECK(breakpoint.readpage == 0x401000);
  CHECK(Takeshownpair(pages));
  CHECK_FALSE(Takeshownpair(pages));
  CHECK_FALSE(Opensfxpage(breakpoint, pages, 0x401000, false));  // read again: nothing to do
  CHECK(Opensfxpage(breakpoint, pages, 0x401000, true));         // a write to the read page opens it for writing
  CHECK(breakpoint.writepage == 0x401000);
  CHECK_FALSE(Opensfxpage(breakpoint, pages, 0x401000, false));  // the open write page takes reads too
  CHECK(Opensfxpage(breakpoint, pages, 0x402000, true));
  CHECK(breakpoint.writepage == 0x402000);
  CHECK(pages.lastwrite == 0x402000);
  CHECK(Takeshownpair(pages));
  CHECK(pages.shownread == 0x401000);
  CHECK(pages.shownwrite == 0x402000);
}
