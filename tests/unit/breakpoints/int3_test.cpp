// INT3 breakpoints over the fake debuggee: planting and restoring the byte, the hand-over with the hit trace, the
// checks before and after, and the masking of copies.
#include <cstdlib>
#include <cstring>

#include "codec/walk/codebytes.h"
#include "engine/breakpoints/hittrace.h"
#include "engine/breakpoints/int3.h"
#include "karveth/analysis.h"
#include "karveth/breakpoints.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "tests/fake/breakpoints.h"
#include "tests/fake/debuggee.h"
#include "tests/fake/ui.h"
#include "tests/unit/breakpoints/program.h"
#include "tests/unit/check.h"

namespace {

constexpr uint32_t kAt = kCode + 0x10;

}  // namespace

TEST_CASE("a breakpoint plants INT3, copies show the original byte, disabling and deleting put it back") {
  Program program;
  CHECK(Setbreakpointext(kAt, BPTYPE_TOGGLE, 0, 0) == 0);
  CHECK(program.byteat(kAt) == kInt3);
  CHECK(Getbreakpointtype(kAt) == (BPTYPE_ACTIVE | BPTYPE_INMEMORY));
  CHECK(Getactivebreakpoint(kAt) == BPTYPE_ACTIVE);

  uint8_t copy[0x20];
  Readmemory(copy, kCode, sizeof(copy), MEMMODE_RAW);
  Maskbreakpoints(copy, kCode, sizeof(copy));
  CHECK(copy[0x10] == program.original(kAt));

  CHECK(Setbreakpointext(kAt, BPTYPE_DISABLE, 0, 0) == 0);
  CHECK(program.byteat(kAt) == program.original(kAt));
  CHECK(Getbreakpointtype(kAt) == BPTYPE_DISABLED);
  CHECK(Setbreakpointext(kAt, BPTYPE_ENABLE, 0, 0) == 0);
  CHECK(program.byteat(kAt) == kInt3);

  Deletebreakpoints(kCode, kCode + 0x100, 0);
  CHECK(program.byteat(kAt) == program.original(kAt));
  CHECK(Getbreakpointtype(kAt) == BPTYPE_NONE);
  CHECK(gFakeboxes.titles.empty());
}

TEST_CASE("the names of a breakpoint survive a step stop and go with a toggle") {
  Program program;
  REQUIRE(Setbreakpointext(kAt, BPTYPE_TOGGLE, 0, 0) == 0);
  Insertname(kAt, NAMETYPE_BPCONDITION, "EAX==5");
  char name[TEXTLEN];
  CHECK(Setbreakpointext(kAt, BPTYPE_STEPSTOP, 0, 0) == 0);
  CHECK(Findname(kAt, NAMETYPE_BPCONDITION, name) > 0);
  CHECK(Getbreakpointtype(kAt) == (BPTYPE_ACTIVE | BPTYPE_ONCE | BPTYPE_INMEMORY));
  CHECK(Setbreakpointext(kAt, BPTYPE_TOGGLE, 0, 0) == 0);
  CHECK(Findname(kAt, NAMETYPE_BPCONDITION, name) == 0);
}

TEST_CASE("a breakpoint on data or inside a command is set only when the user says Yes") {
  Program program;
  program.analysis[0x10] = ANA_DWORD;
  program.analysis[0x20] = ANA_CODECONT;
  const int writes = Fakewritecount();
  CHECK(Setbreakpointext(kAt, BPTYPE_TOGGLE, 0, 0) == -1);
  CHECK(gFakeboxes.titles.at(0) == "Suspicious breakpoint");
  CHECK(gFakeboxes.texts.at(0).find("on the data") != std::string::npos);
  CHECK(Getbreakpointtype(kAt) == BPTYPE_NONE);
  CHECK(Fakewritecount() == writes);

  gFakeboxes.answers = {ANSWER_YES};
  CHECK(Setbreakpointext(kCode + 0x20, BPTYPE_TOGGLE, 0, 0) == 0);
  CHECK(gFakeboxes.texts.at(1).find("in the middle of some command") != std::string::npos);
  CHECK(program.byteat(kCode + 0x20) == kInt3);
}

TEST_CASE("a breakpoint in memory that cannot be read is deleted and reported") {
  Program program;
  constexpr uint32_t kNowhere = 0x00700000;
  CHECK(Setbreakpointext(kNowhere, BPTYPE_TOGGLE, 0, 0) == -1);
  CHECK(Getbreakpointtype(kNowhere) == BPTYPE_NONE);
  CHECK(gFakeui.errors.at(0) == "Unable to read memory of debugged process. Breakpoint at 00700000 is deleted.");
}

TEST_CASE("a corrupted INT3 is reported, and the byte the user keeps is no INT3 of ours any more") {
  struct Case {
    uint8_t found;  // what replaced the INT3
    Answer answer;
    uint8_t after;  // the byte in memory afterwards
    bool asked;
  };
  Program program;
  const uint8_t original = program.original(kAt);
  const Case cases[] = {
      {original, ANSWER_NO, original, false},  // back to its original value: told, not asked
      {0x90, ANSWER_YES, 0x90, true},           // kept
      {0x90, ANSWER_NO, original, true},        // the old code restored
  };
  for (const Case& c : cases) {
    CAPTURE(c.found);
    Resetfakeboxes();
    REQUIRE(Setbreakpointext(kAt, BPTYPE_TOGGLE, 0, 0) == 0);
    Fakememory(kAt, Byteview(&c.found, 1));
    gFakeboxes.answers = {c.answer};
    auto* breakpoint = Findbreakpoint(kAt);
    CHECK(Removebreakpointbyte(breakpoint) == 0);
    CHECK(program.byteat(kAt) == c.after);
    CHECK(!(breakpoint->type & BPTYPE_INMEMORY));
    CHECK(gFakeboxes.titles.at(0) == "Breakpoint corrupted!");
    CHECK((gFakeboxes.texts.at(0).find("keep modified command") != std::string::npos) == c.asked);
    // The next arming reads the byte anew.
    CHECK(Setbreakpointext(kAt, BPTYPE_ENABLE, 0, 0) == 0);
    CHECK(breakpoint->originalbyte == c.after);
    Deletebreakpoints(kAt, kAt + 1, 1);
    Fakememory(kAt, Byteview(&original, 1));
  }
}

TEST_CASE("silent deletion of a corrupted INT3 asks nothing") {
  Program program;
  REQUIRE(Setbreakpointext(kAt, BPTYPE_TOGGLE, 0, 0) == 0);
  const uint8_t nop = 0x90;
  Fakememory(kAt, Byteview(&nop, 1));
  Deletebreakpoints(kCode, kCode + 0x1000, 1);
  CHECK(gFakeboxes.titles.empty());
  CHECK(Getbreakpointtype(kAt) == BPTYPE_NONE);
}

TEST_CASE("a breakpoint takes over a hit-trace INT3 and hands it back when disabled") {
  Program program;
  program.markcommands();
  REQUIRE(Modifyhittrace(kCode, kCode + 0x40, HITTRACE_ADDCOMMANDS) == 0);
  REQUIRE(program.byteat(kAt) == kInt3);
  uint8_t* flags = Findhittrace(kAt, nullptr, nullptr);
  REQUIRE(flags);

  const int writes = Fakewritecount();
  CHECK(Setbreakpointext(kAt, BPTYPE_TOGGLE, 0, 0) == 0);
  CHECK(Fakewritecount() == writes);
  CHECK(Findbreakpoint(kAt)->originalbyte == program.original(kAt));
  CHECK(!(*flags & HITTRACEBYTE_INT3));

  CHECK(Setbreakpointext(kAt, BPTYPE_DISABLE, 0, 0) == 0);
  CHECK(program.byteat(kAt) == kInt3);
  CHECK((*flags & HITTRACEBYTE_INT3) != 0);

  uint8_t copy[0x40];
  Readmemory(copy, kCode, sizeof(copy), MEMMODE_RAW);
  Maskbreakpoints(copy, kCode, sizeof(copy));
  CHECK(std::memcmp(copy, program.code, sizeof(copy)) == 0);
}

TEST_CASE("lifting a hit-trace INT3 that cannot be written keeps its claim") {
  Program program;
  program.markcommands();
  REQUIRE(Modifyhittrace(kCode, kCode + 0x40, HITTRACE_ADDCOMMANDS) == 0);
  Fakeunmap(kCode, 0x1000);
  CHECK(Liftbreakpoint(kAt) == -1);
  CHECK((*Findhittrace(kAt, nullptr, nullptr) & HITTRACEBYTE_INT3) != 0);
  Fakememory(kCode, Byteview(program.code, 0x1000));
}

TEST_CASE("the table is entered at its range: next breakpoint, and masking a range that ends inside the table") {
  Program program;
  for (const uint32_t offset : {0x08u, 0x10u, 0x18u}) REQUIRE(Setbreakpointext(kCode + offset, BPTYPE_TOGGLE, 0, 0) == 0);
  CHECK(Getnextbreakpoint(0, nullptr, nullptr) == kCode + 0x08);
  uint32_t type = 0;
  CHECK(Getnextbreakpoint(kCode + 0x09, &type, nullptr) == kCode + 0x10);
  CHECK(type == (BPTYPE_ACTIVE | BPTYPE_INMEMORY));
  CHECK(Getnextbreakpoint(kCode + 0x19, &type, nullptr) == 0);
  CHECK(type == BPTYPE_NONE);

  uint8_t copy[0x0C];
  std::memset(copy, 0xEE, sizeof(copy));
  Maskbreakpoints(copy, kCode + 0x08, sizeof(copy));  // 08..13: the breakpoints at 08 and 10 only
  CHECK(copy[0] == program.original(kCode + 0x08));
  CHECK(copy[8] == program.original(kCode + 0x10));
  for (const int i : {1, 2, 7, 9, 11}) CHECK(copy[i] == 0xEE);
}

TEST_CASE("pending breakpoints: ten at most, put back last first") {
  Program program;
  REQUIRE(Setbreakpointext(kAt, BPTYPE_TOGGLE, 0, 0) == 0);
  REQUIRE(Liftbreakpoint(kAt) == 0);
  CHECK(program.byteat(kAt) == program.original(kAt));
  Clearpendingbreakpoints();
  CHECK(Addpendingbreakpoint(PENDINGKIND_REARM, kAt, BPTYPE_ACTIVE) == 0);
  for (int i = 1; i < PENDING_MAXBREAKPOINTS; ++i) CHECK(Addpendingbreakpoint(PENDINGKIND_REARM, kAt, BPTYPE_ACTIVE) == 0);
  CHECK(Addpendingbreakpoint(PENDINGKIND_REARM, kAt, BPTYPE_ACTIVE) == -1);
  Restorependingbreakpoints();
  CHECK(program.byteat(kAt) == kInt3);
  CHECK(Findbreakpoint(kAt)->originalbyte == program.original(kAt));
  CHECK(Addpendingbreakpoint(PENDINGKIND_REARM, kAt, BPTYPE_ACTIVE) == 0);
  Clearpendingbreakpoints();
}

TEST_CASE("page protections are named") {
  const std::pair<uint32_t, const char*> cases[] = {
      {0x01, "NOACCESS"}, {0x04, "RW"}, {0x08, "RWCopy"}, {0x120, "RE"}, {0x80, "RWECopy"}, {0x03, "0003"}};
  for (const auto& [protection, text] : cases) {
    char name[TEXTLEN];
    CHECK(Protectiontext(protection, name) == static_cast<int>(std::strlen(text)));
    CHECK(std::string(name) == text);
  }
}
