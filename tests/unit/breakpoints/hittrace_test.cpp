// The hit trace over the fake debuggee: planting, hits, run-trace marks, removal and its failures.
#include <cstdlib>
#include <cstring>

#include "codec/walk/codebytes.h"
#include "engine/breakpoints/hittrace.h"
#include "engine/breakpoints/int3.h"
#include "tests/unit/breakpoints/program.h"
#include "tests/unit/check.h"

namespace {

int Int3count(const Program& program, uint32_t size) {
  int count = 0;
  for (uint32_t i = 0; i < size; ++i) count += program.byteat(kCode + i) == kInt3;
  return count;
}

}  // namespace

TEST_CASE("hit-trace points fire once, restore the command and leave no INT3 when removed") {
  Program program;
  program.markcommands();
  program.analysis[0x08] = ANA_DWORD;  // data is never a point
  REQUIRE(Modifyhittrace(kCode, kCode + 0x10, HITTRACE_ADDCOMMANDS) == 0);
  CHECK(Int3count(program, 0x10) == 15);
  CHECK(program.byteat(kCode + 0x08) == program.original(kCode + 0x08));

  CHECK(Handlehittrace(kCode + 0x04) == HITTRACE_POINT);
  CHECK(program.byteat(kCode + 0x04) == program.original(kCode + 0x04));
  CHECK(*Findhittrace(kCode + 0x04, nullptr, nullptr) == (HITTRACEBYTE_POINT | HITTRACEBYTE_EXECUTED));
  CHECK(Handlehittrace(kCode + 0x04) == HITTRACE_NONE);

  // Re-arming plants again only what was executed.
  const int writes = Fakewritecount();
  REQUIRE(Modifyhittrace(kCode, kCode + 0x04, HITTRACE_REARM) == 0);
  CHECK(Fakewritecount() == writes);
  REQUIRE(Modifyhittrace(kCode, kCode + 0x10, HITTRACE_REARM) == 0);
  CHECK(program.byteat(kCode + 0x04) == kInt3);

  REQUIRE(Modifyhittrace(kCode, kCode + 0x10, HITTRACE_REMOVE) == 0);
  CHECK(Int3count(program, kCodesize) == 0);
  for (uint32_t i = 0; i < 0x10; ++i) CHECK(program.module->hittracemap[i] == 0);
  CHECK(gFakeboxes.titles.empty());
}

TEST_CASE("a run-trace mark records its hit and keeps its INT3") {
  Program program;
  program.markcommands();
  REQUIRE(Modifyhittrace(kCode, kCode + 0x10, HITTRACE_MARKCOMMANDS) == 0);
  CHECK(Handlehittrace(kCode + 0x02) == HITTRACE_RUNTRACEMARK);
  CHECK(program.byteat(kCode + 0x02) == kInt3);
  CHECK((*Findhittrace(kCode + 0x02, nullptr, nullptr) & HITTRACEBYTE_EXECUTED) != 0);

  // Run control lifts it for one command and queues it; the next event puts it back.
  REQUIRE(Liftbreakpoint(kCode + 0x02) == 0);
  CHECK(program.byteat(kCode + 0x02) == program.original(kCode + 0x02));
  REQUIRE(Addpendingbreakpoint(PENDINGKIND_REARM, kCode + 0x02, BPTYPE_RUNTRACEMARK) == 0);
  Restorependingbreakpoints();
  CHECK(program.byteat(kCode + 0x02) == kInt3);
  uint8_t* saved = nullptr;
  Findhittrace(kCode + 0x02, &saved, nullptr);
  CHECK(*saved == program.original(kCode + 0x02));
}

TEST_CASE("the per-byte changes of the operations") {
  constexpr uint8_t kProcstart = uint8_t{ANA_CALLDEST} | uint8_t{ANA_PROCSTART} | uint8_t{ANA_CONFIRMED};
  constexpr uint8_t kBody = uint8_t{ANA_COMMAND} | uint8_t{ANA_PROCBODY} | uint8_t{ANA_CONFIRMED};
  constexpr uint8_t kBodycall = uint8_t{ANA_CALLDEST} | uint8_t{ANA_PROCBODY} | uint8_t{ANA_CONFIRMED};
  constexpr uint8_t kLoose = ANA_COMMAND;  // a command outside every procedure
  struct Case {
    int operation;
    uint8_t flags;
    uint8_t analysis;
    bool plant;
    uint8_t after;
  };
  const Case cases[] = {
      {HITTRACE_ADDCOMMANDS, 0, kLoose, true, 0x80},
      {HITTRACE_ADDCOMMANDS, 0, ANA_DATACONT, false, 0},
      {HITTRACE_ADDANALYSED, 0, kLoose, false, 0},
      {HITTRACE_ADDANALYSED, 0, kBody, true, 0x80},
      {HITTRACE_REARM, 0x80, kBody, false, 0x80},
      {HITTRACE_REARM, 0x81, kBody, true, 0x80},
      {HITTRACE_MARKCOMMANDS, 0x20, kLoose, true, 0xC0},
      {HITTRACE_MARKBRANCHES, 0, kProcstart, true, 0xC0},
      {HITTRACE_MARKBRANCHES, 0x40, kBody, true, 0x80},
      {HITTRACE_MARKENTRIES, 0, kBodycall, true, 0xC0},
      {HITTRACE_MARKENTRIES, 0, kBody, true, 0x80},
      {HITTRACE_CLEARMARKS, 0xE1, kBody, false, 0x81},
      {HITTRACE_SKIPRANGE, 0xC0, kBody, false, 0xA0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.operation);
    CAPTURE(int{c.flags});
    const Hittracechange change = Hittracebytechange(c.operation, c.flags, c.analysis);
    CHECK(change.plant == c.plant);
    CHECK(int{change.flags} == int{c.after});
  }
}

TEST_CASE("removing from a module without maps allocates nothing") {
  Program program;
  for (const int operation : {HITTRACE_REARM, HITTRACE_REMOVE, HITTRACE_REMOVESILENT})
    CHECK(Modifyhittrace(kCode, kCode + 0x10, operation) == 0);
  CHECK(program.module->hittracemap == nullptr);
  CHECK(Freehittrace(program.module) == 0);
  CHECK(Freehittrace(nullptr) == -1);
  CHECK(Modifyhittrace(kCode + 0x10, kCode + 0x10, HITTRACE_ADDCOMMANDS) == -1);
  CHECK(Modifyhittrace(kCode, kCode + kCodesize + 1, HITTRACE_ADDCOMMANDS) == -1);
}

TEST_CASE("a corrupted hit-trace INT3 is reported; the user's choice decides what stays") {
  Program program;
  program.markcommands();
  REQUIRE(Modifyhittrace(kCode, kCode + 0x10, HITTRACE_ADDCOMMANDS) == 0);
  const uint8_t back = program.original(kCode + 0x01);
  const uint8_t other = 0x90;
  Fakememory(kCode + 0x01, Byteview(&back, 1));   // its original value again: told, not asked
  Fakememory(kCode + 0x02, Byteview(&other, 1));  // Yes: the new byte stays
  Fakememory(kCode + 0x03, Byteview(&other, 1));  // No: the old code returns
  gFakeboxes.answers = {ANSWER_YES, ANSWER_NO};
  REQUIRE(Modifyhittrace(kCode, kCode + 0x10, HITTRACE_REMOVE) == 0);
  REQUIRE(gFakeboxes.titles.size() == 3);
  CHECK(gFakeboxes.titles[0] == "Trace breakpoint corrupted!");
  CHECK(gFakeboxes.texts[0].find("its original value 41") != std::string::npos);
  CHECK(program.byteat(kCode + 0x01) == back);
  CHECK(program.byteat(kCode + 0x02) == other);
  CHECK(program.byteat(kCode + 0x03) == program.original(kCode + 0x03));
  CHECK(Int3count(program, 0x10) == 0);
  CHECK(gFakeui.log.size() == 3);
}

TEST_CASE("after Cancel the maps stay while INT3s remain in a live module, and go with the module") {
  Program program;
  program.markcommands();
  REQUIRE(Modifyhittrace(kCode, kCode + 0x10, HITTRACE_ADDCOMMANDS) == 0);
  const uint8_t other = 0x90;
  Fakememory(kCode + 0x04, Byteview(&other, 1));
  gFakeboxes.answers = {ANSWER_CANCEL};
  CHECK(Freehittrace(program.module) == -1);
  REQUIRE(program.module->hittracemap != nullptr);
  uint8_t* saved = nullptr;
  REQUIRE(Findhittrace(kCode + 0x08, &saved, nullptr));
  CHECK(*saved == program.original(kCode + 0x08));
  CHECK(program.byteat(kCode + 0x08) == kInt3);

  Fakeunmap(kCode, kCodesize);
  CHECK(Freehittrace(program.module) == 0);
  CHECK(program.module->hittracemap == nullptr);
}

TEST_CASE("a hit trace that cannot read or write the code keeps its maps as they were") {
  Program program;
  program.markcommands();
  REQUIRE(Modifyhittrace(kCode, kCode + 0x10, HITTRACE_ADDCOMMANDS) == 0);
  uint8_t before[0x10];
  std::memcpy(before, program.module->hittracemap, sizeof(before));
  Fakeunmap(kCode, kCodesize);
  CHECK(Modifyhittrace(kCode, kCode + 0x10, HITTRACE_REMOVE) == -1);
  CHECK(std::memcmp(before, program.module->hittracemap, sizeof(before)) == 0);
  // A first use that fails leaves no maps behind.
  std::free(program.module->hittracemap);
  program.module->hittracemap = nullptr;
  std::free(program.module->savedbytes);
  program.module->savedbytes = nullptr;
  CHECK(Modifyhittrace(kCode, kCode + 0x10, HITTRACE_ADDCOMMANDS) == -1);
  CHECK(program.module->hittracemap == nullptr);
  CHECK(program.module->savedbytes == nullptr);
}
