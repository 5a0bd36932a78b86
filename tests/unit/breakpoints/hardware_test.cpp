// The hardware slots and the memory breakpoint's page arithmetic.
#include "engine/breakpoints/memory.h"
#include "engine/registers/debugregisters.h"
#include "engine/session/session.h"
#include "karveth/breakpoints.h"
#include "karveth/session.h"
#include "tests/fake/breakpoints.h"
#include "tests/unit/check.h"

namespace {

struct Slots {
  Slots() {
    for (Hardbpslot& slot : gHardbp) slot = {};
    Resetfakeboxes();
  }
  ~Slots() {
    for (Hardbpslot& slot : gHardbp) slot = {};
  }
  int used() const {
    int count = 0;
    for (const Hardbpslot& slot : gHardbp) count += slot.kind != HARDBPTYPE_FREE;
    return count;
  }
};

}  // namespace

TEST_CASE("hardware breakpoints: alignment, sizes, widening, one slot for the same stop, ports") {
  Slots slots;
  CHECK(Sethardwarebreakpoint(0x402001, 4, HARDBPTYPE_ACCESS) == -1);
  CHECK(Sethardwarebreakpoint(0x402000, 3, HARDBPTYPE_WRITE) == -1);
  CHECK(slots.used() == 0);

  REQUIRE(Sethardwarebreakpoint(0x402002, 2, HARDBPTYPE_WRITE) == 0);
  REQUIRE(Sethardwarebreakpoint(0x402000, 4, HARDBPTYPE_WRITE) == 0);
  CHECK(slots.used() == 1);
  CHECK(gHardbp[0].address == 0x402000);
  CHECK(gHardbp[0].size == 4);
  CHECK(Sethardwarebreakpoint(0x402001, 1, HARDBPTYPE_WRITE) == 0);  // already covered
  CHECK(slots.used() == 1);

  REQUIRE(Sethardwarebreakpoint(0x401003, 4, HARDBPTYPE_EXEC) == 0);  // execution: size 1, any address
  REQUIRE(Sethardwarebreakpoint(0x401003, 1, HARDBPTYPE_EXEC) == 0);
  CHECK(slots.used() == 2);
  CHECK(gHardbp[1].size == 1);

  REQUIRE(Sethardwarebreakpoint(0x12345678, 1, HARDBPTYPE_IO) == 0);
  CHECK(gHardbp[2].address == 0x5678);
  CHECK(Deletehardwarebreakbyaddr(0x402003) == 1);
  CHECK(slots.used() == 2);
  CHECK(Deletehardwarebreakpoint(4) == -1);
}

TEST_CASE("a full table asks the user to free a slot, but never for run control's own stops") {
  Slots slots;
  for (uint32_t j = 0; j < HARDBP_SLOTS; ++j) REQUIRE(Sethardwarebreakpoint(0x401000 + j, 1, HARDBPTYPE_EXEC) == 0);
  CHECK(Sethardwarebreakpoint(0x402000, 1, HARDBPTYPE_RUNTO) == -1);
  CHECK(gFakeboxes.dialogs == 0);
  CHECK(Sethardwarebreakpoint(0x402000, 1, HARDBPTYPE_EXEC) == -1);  // cancelled
  CHECK(gFakeboxes.dialogs == 1);
  gFakeboxes.dialogfrees = 2;
  CHECK(Sethardwarebreakpoint(0x402000, 1, HARDBPTYPE_EXEC) == 0);
  CHECK(gHardbp[2].address == 0x402000);
}

TEST_CASE("slots set while the debuggee runs reach every thread at once; while paused at the resume") {
  Slots slots;
  gRunstatus = RUNSTATUS_PAUSED;
  REQUIRE(Sethardwarebreakpoint(0x401000, 1, HARDBPTYPE_EXEC) == 0);
  CHECK(gFakeboxes.rewrites == 0);
  gRunstatus = RUNSTATUS_RUNNING;
  REQUIRE(Sethardwarebreakpoint(0x401010, 1, HARDBPTYPE_EXEC) == 0);
  REQUIRE(Sethardwarebreakpoint(0x401020, 1, HARDBPTYPE_STEP) == 0);  // written by the resume that steps
  REQUIRE(Deletehardwarebreakpoint(0) == 0);
  CHECK(gFakeboxes.rewrites == 2);
  gRunstatus = RUNSTATUS_READY;
  CHECK(Debugcontrol(gHardbp, false) == (0x400u | 0x4 | 0x10));
}

TEST_CASE("the pages of a memory breakpoint") {
  struct Case {
    uint32_t start, size;
    bool covered;
    uint32_t firstpage, endpage;
  };
  const Case cases[] = {
      {0x402FFF, 1, true, 0x402000, 0x403000},  // the last byte of a page: that page only
      {0x402FFF, 2, true, 0x402000, 0x404000},  // two bytes there: two pages
      {0x402000, 0x1000, true, 0x402000, 0x403000},
      {0x402000, 0, false, 0, 0},
      {0xFFFFF000, 0x1000, false, 0, 0},  // the end page would be past the top of memory
      {0xFFFFFFFE, 4, false, 0, 0},       // wraps
  };
  for (const Case& c : cases) {
    CAPTURE(c.start);
    const auto pages = Pagesofrange(c.start, c.size);
    REQUIRE(pages.has_value() == c.covered);
    if (!pages) continue;
    CHECK(pages->firstpage == c.firstpage);
    CHECK(pages->endpage == c.endpage);
  }
}

TEST_CASE("a protection counts as changed behind our back unless only its guard or copy-on-write form differs") {
  CHECK_FALSE(Protectionchanged(0x04, 0x08));   // RW, RWCopy
  CHECK_FALSE(Protectionchanged(0x80, 0x40));   // RWECopy, RWE
  CHECK_FALSE(Protectionchanged(0x101, 0x01));  // guard
  CHECK(Protectionchanged(0x01, 0x04));
  CHECK(Protectionchanged(0x20, 0x40));
  CHECK(Withguard(0x04, true) == 0x104);
  CHECK(Withguard(0x104, false) == 0x04);
}
