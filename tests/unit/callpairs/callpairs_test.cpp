// The call-pair store: both orders, lookups from either side, range removal and the growth of the arrays.
#include <cstring>

#include "analysis/callpairs/callpairs.h"
#include "tests/fake/debuggee.h"
#include "tests/unit/check.h"

TEST_CASE("call pairs: found by caller and by callee, unknown destinations, removal by range") {
  Fakereset();
  REQUIRE(Deletecallpairs(0, 0xFFFFFFFF) == 0);
  CHECK(Findcallsfrom(0x401000) == 0);
  // A jump stub at 00402000 leads on to 00403000: the pair names the final destination.
  const uint8_t stub[] = {0xE9, 0xFB, 0x0F, 0x00, 0x00};
  Fakememory(0x402000, stub);
  Fakememory(0x403000, 0x10);
  REQUIRE(Addcallpair(0x401030, 0x403000) == 0);
  REQUIRE(Addcallpair(0x401010, 0x402000) == 0);
  REQUIRE(Addcallpair(0x401020, 0) == 0);
  REQUIRE(Addcallpair(0x405000, 0x403000) == 0);
  REQUIRE(gCallpaircount == 4);

  int from = Findcallsfrom(0x401011);
  REQUIRE(from < gCallpaircount);
  CHECK(gCallpairs[from].caller == 0x401020);
  CHECK(gCallpairs[from].callee == CALLPAIR_UNKNOWN);
  from = Findcallsfrom(0x401010);
  CHECK(gCallpairs[from].caller == 0x401010);
  CHECK(gCallpairs[from].callee == 0x403000);
  CHECK(Findcallsfrom(0x405001) == gCallpaircount);

  // Three calls go to 00403000; the lookup gives the first of them, in caller order.
  const int to = Findcallsto(0x403000);
  REQUIRE(to + 2 < gCallpaircount);
  CHECK(gCalleepairs[to].caller == 0x401010);
  CHECK(gCalleepairs[to + 1].caller == 0x401030);
  CHECK(gCalleepairs[to + 2].caller == 0x405000);
  CHECK(Findcallsto(0x403001) == 3);  // only the unknown one is above

  // Removal keeps the rest in order in both arrays; an inverted range changes nothing.
  CHECK(Deletecallpairs(0x401020, 0x401010) == -1);
  CHECK(gCallpaircount == 4);
  REQUIRE(Deletecallpairs(0x401010, 0x401021) == 0);
  REQUIRE(gCallpaircount == 2);
  CHECK(gCallpairs[Findcallsfrom(0)].caller == 0x401030);
  CHECK(gCalleepairs[Findcallsto(0)].caller == 0x401030);
  CHECK(gCalleepairs[Findcallsto(0) + 1].caller == 0x405000);

  REQUIRE(Deletecallpairs(0, 0xFFFFFFFF) == 0);
  CHECK(gCallpaircount == 0);
  CHECK(gCallpairs == nullptr);
  CHECK(gCallpaircapacity == 0);
}

TEST_CASE("call pairs: the arrays grow beyond their first size and keep every pair") {
  Fakereset();
  REQUIRE(Deletecallpairs(0, 0xFFFFFFFF) == 0);
  const int count = 40000;
  int added = 0;
  for (int i = count - 1; i >= 0; i--) added += Addcallpair(0x10000000u + 16u * static_cast<uint32_t>(i), 0) == 0;
  CHECK(added == count);
  CHECK(gCallpaircapacity == 65536);
  REQUIRE(gCallpaircount == count);
  for (int i = 0; i < count; i += 997) {
    const uint32_t caller = 0x10000000u + 16u * static_cast<uint32_t>(i);
    const int index = Findcallsfrom(caller);
    REQUIRE(index == i);
    CHECK(gCallpairs[index].caller == caller);
  }
  REQUIRE(Deletecallpairs(0, 0xFFFFFFFF) == 0);
}
