// The SEH chain as read from a thread's data block: how it ends, and that a loop cannot hold it.
#include "views/seh/sehchain.h"

#include <vector>

#include "engine/session/session.h"
#include "karveth/infowindows.h"
#include "karveth/session.h"
#include "tests/fake/debuggee.h"
#include "tests/unit/check.h"

namespace {

constexpr uint32_t kThread = 0x120;
constexpr uint32_t kDatablock = 0x7FFD0000;
constexpr uint32_t kStack = 0x00120000;

struct Chainfixture {
  Chainfixture() {
    Fakereset();
    REQUIRE(Createsorteddata(&gSehchain, "SEH chain", sizeof(Sehitem), 64, nullptr, nullptr) == 0);
    Fakethread(kThread)->datablock = kDatablock;
    Fakememory(kStack, 0x1000);
  }
  ~Chainfixture() { Destroysorteddata(&gSehchain); }

  static void Put(uint32_t address, uint32_t next, uint32_t handler) {
    const uint32_t words[2] = {next, handler};
    Fakememory(address, Byteview(reinterpret_cast<const uint8_t*>(words), sizeof words));
  }
  static std::vector<uint32_t> Records() {
    std::vector<uint32_t> records;
    for (int i = 0; i < gSehchain.count; ++i) records.push_back(static_cast<Sehitem*>(gSehchain.items)[i].record);
    return records;
  }
};

}  // namespace

TEST_CASE_FIXTURE(Chainfixture, "the chain is listed innermost first and ends at the last registration") {
  Put(kDatablock, kStack + 0x10, 0);
  Put(kStack + 0x10, kStack + 0x40, 0x401000);
  Put(kStack + 0x40, SEH_CHAINEND, 0x7C800000);
  CHECK(Readsehchain(kThread) == 2);
  CHECK(Records() == std::vector<uint32_t>{kStack + 0x10, kStack + 0x40});
  const auto* first = static_cast<Sehitem*>(gSehchain.items);
  CHECK(first[0].position == 1);
  CHECK(first[0].handler == 0x401000);
  CHECK(first[1].handler == 0x7C800000);
}

TEST_CASE_FIXTURE(Chainfixture, "a chain that loops stops after the most records the window lists") {
  Put(kDatablock, kStack + 0x10, 0);
  Put(kStack + 0x10, kStack + 0x20, 0x401000);
  Put(kStack + 0x20, kStack + 0x10, 0x401010);
  CHECK(Readsehchain(kThread) == SEH_MAXRECORDS);
}

TEST_CASE_FIXTURE(Chainfixture, "an unreadable record or data block ends the list, and a second read starts afresh") {
  Put(kDatablock, kStack + 0x10, 0);
  Put(kStack + 0x10, 0x00DE0000, 0x401000);  // the next record lies in no readable page
  CHECK(Readsehchain(kThread) == 1);
  CHECK(Readsehchain(kThread) == 1);
  CHECK(Readsehchain(0x999) == 0);  // an unknown thread
  Fakeunmap(kDatablock, 0x1000);
  CHECK(Readsehchain(kThread) == 0);
}
