// The call tree over hand-made call pairs in a small analysed module: callers, direct and indirect callees, their
// tags, recursion and the history.
#include <cstring>
#include <vector>

#include "analysis/callpairs/callpairs.h"
#include "analysis/calltree/tree.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "karveth/analysis.h"
#include "karveth/calltree.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"
#include "tests/fake/debuggee.h"
#include "tests/unit/check.h"

namespace {

constexpr uint32_t kCode = 0x401000;
constexpr uint32_t kMain = kCode;            // calls kRecursive and a bare RETN
constexpr uint32_t kRecursive = kCode + 0x10;  // calls itself, kLeaf and something unknown
constexpr uint32_t kLeaf = kCode + 0x20;
constexpr uint32_t kBareretn = kCode + 0x40;  // outside every procedure

struct Treefixture {
  std::vector<uint8_t> map = std::vector<uint8_t>(0x50, ANA_BYTE);
  int induced = gShowinducedcalls;

  Treefixture() {
    Fakereset();
    Deletecallpairs(0, 0xFFFFFFFF);
    Destroysorteddata(&gCalltree);
    REQUIRE(Createsorteddata(&gCalltree, "Call tree", sizeof(Calltreeitem), 16, nullptr, nullptr) == 0);
    for (const uint32_t start : {kMain, kRecursive, kLeaf}) {
      const uint32_t offset = start - kCode;
      map[offset] = int{ANA_PROCSTART} | ANA_CALLDEST;
      for (uint32_t k = 1; k < 15; ++k) map[offset + k] = int{ANA_PROCBODY} | ANA_COMMAND;
      map[offset + 15] = int{ANA_PROCEND} | ANA_COMMAND;
    }
    std::vector<uint8_t> code(0x50, 0x90);
    code[kBareretn - kCode] = 0xC3;
    Fakememory(kCode, code);
    Module module = Modulerecord(0x400000, 0x2000, "tree");
    module.codebase = kCode;
    module.codesize = static_cast<uint32_t>(map.size());
    module.analysismap = map.data();
    Fakemodule(module);
    Addcallpair(kMain + 2, kRecursive);
    Addcallpair(kMain + 6, kBareretn);
    Addcallpair(kRecursive + 3, kRecursive);
    Addcallpair(kRecursive + 5, kLeaf);
    Addcallpair(kRecursive + 8, 0);
  }
  ~Treefixture() {
    gShowinducedcalls = induced;
    Deletecallpairs(0, 0xFFFFFFFF);
    Destroysorteddata(&gCalltree);
  }
  std::vector<Calltreeitem> Rows() const {
    const auto* items = static_cast<const Calltreeitem*>(gCalltree.items);
    return {items, items + gCalltree.count};
  }
};

}  // namespace

TEST_CASE("a recursive procedure's tree: its callers, its callees and the unknown destination") {
  Treefixture fixture;
  Listcalltree(kRecursive + 4);
  const std::vector<Calltreeitem> rows = fixture.Rows();
  REQUIRE(rows.size() == 3);
  CHECK(rows[0].procedure == kRecursive);
  CHECK(rows[0].caller == kMain + 2);
  CHECK(rows[1].caller == kRecursive + 3);
  CHECK(rows[2].caller == 0);
  CHECK((rows[0].flags & CTF_RECURSIVE) != 0);
  CHECK((rows[1].flags & CTF_RECURSIVE) != 0);
  CHECK((rows[2].flags & CTF_RECURSIVE) == 0);
  CHECK(rows[0].callee == kRecursive);
  CHECK(rows[1].callee == kLeaf);
  CHECK((rows[1].flags & (CTF_LEAF | CTF_DIRECT)) == (CTF_LEAF | CTF_DIRECT));
  CHECK(rows[2].callee == CALLTREE_UNKNOWN);
  CHECK((rows[2].flags & (CTF_LEAF | CTF_NOPROC)) == 0);
}

TEST_CASE("indirect callees are listed after the direct ones unless hidden") {
  Treefixture fixture;
  gShowinducedcalls = 1;
  Listcalltree(kMain);
  std::vector<uint32_t> callees;
  std::vector<bool> direct;
  for (const Calltreeitem& row : fixture.Rows()) {
    callees.push_back(row.callee);
    direct.push_back((row.flags & CTF_DIRECT) != 0);
  }
  CHECK(callees == std::vector<uint32_t>{kRecursive, kLeaf, kBareretn, CALLTREE_UNKNOWN});
  CHECK(direct == std::vector<bool>{true, false, true, false});
  CHECK((fixture.Rows()[2].flags & CTF_RETN) != 0);
  CHECK((fixture.Rows()[0].flags & CTF_RECURSIVE) == 0);  // main is not reached again

  gShowinducedcalls = 0;
  Listcalltree(kMain);
  callees.clear();
  for (const Calltreeitem& row : fixture.Rows()) callees.push_back(row.callee);
  CHECK(callees == std::vector<uint32_t>{kRecursive, kBareretn});
}

TEST_CASE("the history keeps the last 128 trees and walks back and forward") {
  Treefixture fixture;
  for (uint32_t k = 1; k <= 130; ++k) CHECK(Movecalltreehistory(k, CALLTREE_NEW) == k);
  CHECK(Movecalltreehistory(0, CALLTREE_FORWARD) == std::nullopt);
  CHECK(Movecalltreehistory(0, CALLTREE_REBUILD) == 130u);
  int back = 0;
  std::optional<uint32_t> shown;
  while (auto previous = Movecalltreehistory(0, CALLTREE_BACK)) {
    shown = previous;
    ++back;
  }
  CHECK(back == 127);
  CHECK(shown == 3u);  // the two oldest were dropped
  CHECK(Movecalltreehistory(0, CALLTREE_FORWARD) == 4u);
  CHECK(Movecalltreehistory(50, CALLTREE_NEW) == 50u);  // drops the entries after the one shown
  CHECK(Movecalltreehistory(0, CALLTREE_FORWARD) == std::nullopt);
  CHECK(Hasearliertree());
  Deletecallpairs(0, 0xFFFFFFFF);  // clearing the pairs empties the history
  CHECK(Movecalltreehistory(0, CALLTREE_REBUILD) == 0u);
  CHECK(Movecalltreehistory(0, 7) == std::nullopt);
}
