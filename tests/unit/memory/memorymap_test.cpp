// The memory map: how regions become blocks, and how a refresh keeps what did not change.
#include "engine/memory/memorymap.h"

#include <cstring>

#include "base/bytes.h"
#include "base/text.h"
#include "karveth/sorteddata.h"
#include "tests/fake/debuggee.h"
#include "tests/unit/check.h"

namespace {

constexpr uint32_t kCommit = 0x1000, kReserve = 0x2000, kImage = 0x1000000, kPrivate = 0x20000;
constexpr uint32_t kReadonly = 0x02, kReadwrite = 0x04, kWritecopy = 0x08, kExecuteread = 0x20;

struct Image {
  Sectionheader sections[2] = {{{'.', 't', 'e', 'x', 't'}, 0x1800, 0x1000, 0x1800, 0x400},
                               {{'.', 'd', 'a', 't', 'a'}, 0x100, 0x3000, 0x200, 0x1C00}};
  Module module{};
  Image() {
    module.base = 0x400000;
    module.size = 0x4000;
    module.sections = sections;
    module.sectioncount = 2;
    module.codebase = 0x401000;
    module.headercodesize = 0x2000;
    module.database = 0x403000;
    module.resourcebase = 0x400000;
  }
};

std::string Section(const Memoryblock& block) { return std::string(Fieldtext(block.sectionname)); }

}  // namespace

TEST_CASE("an image of one allocation is cut into its header and its sections") {
  Fakereset();
  const Image image;
  uint8_t header[0x84] = {'M', 'Z'};
  Store<uint32_t>(header + 60, 0x80);
  std::memcpy(header + 0x80, "PE\0\0", 4);
  Fakememory(0x400000, header);

  const Memoryregion regions[] = {
      {0x400000, 0x1000, 0x400000, kWritecopy, kCommit, kReadonly, kImage},
      {0x401000, 0x2000, 0x400000, kWritecopy, kCommit, kExecuteread, kImage},
      {0x403000, 0x1000, 0x400000, kWritecopy, kCommit, kReadwrite, kImage},
      {0x404000, 0x1000, 0, 0, 0x10000, 0x01, 0},  // free
      {0x500000, 0x4000, 0x500000, kReadwrite, kCommit, kReadwrite, kPrivate},
      {0x504000, 0xC000, 0x500000, kReadwrite, kReserve, 0, kPrivate},
  };
  const Threadplace threads[] = {{0x120, 0x502000, 0x501000}};
  Memorysources sources;
  sources.moduleover = [&](Range range) { return Range{0x400000, 0x4000}.overlaps(range) ? &image.module : nullptr; };
  sources.threads = threads;
  const std::vector<Memoryblock> blocks = Planmemoryblocks(regions, sources);

  REQUIRE(blocks.size() == 6);
  CHECK(blocks[0].base == 0x400000);
  CHECK(blocks[0].type == (MEMBLOCKTYPE_CONFIRMED | MEMBLOCKTYPE_HEADER));
  CHECK(Section(blocks[0]).empty());
  CHECK(blocks[0].initialaccess == kReadwrite);  // write-copy shows as read-write
  CHECK((blocks[1].base == 0x401000 && blocks[1].size == 0x2000));
  CHECK(Section(blocks[1]) == ".text");
  CHECK(blocks[1].type == (MEMBLOCKTYPE_CONFIRMED | MEMBLOCKTYPE_CODE));
  CHECK(blocks[1].state == (kCommit | kExecuteread | kImage));
  CHECK(Section(blocks[2]) == ".data");
  CHECK(blocks[2].type == (MEMBLOCKTYPE_CONFIRMED | MEMBLOCKTYPE_DATA));
  // The thread's stack limit and data block split the private allocation; the reserved rest is no block.
  CHECK((blocks[3].base == 0x500000 && blocks[3].size == 0x1000 && blocks[3].ownerthread == 0));
  CHECK((blocks[4].base == 0x501000 && blocks[4].type == (MEMBLOCKTYPE_CONFIRMED | MEMBLOCKTYPE_STACK)));
  CHECK(blocks[4].ownerthread == 0x120);
  CHECK((blocks[5].base == 0x502000 && blocks[5].size == 0x2000));
  CHECK(blocks[5].type == (MEMBLOCKTYPE_CONFIRMED | MEMBLOCKTYPE_THREADDATA));
}

TEST_CASE("a refresh keeps unchanged blocks and replaces changed ones") {
  Sorteddata table{};
  REQUIRE(Createsorteddata(&table, "Table of allocated memory", sizeof(Memoryblock), 8, Comparememoryblocks, nullptr) ==
          0);
  const auto block = [](uint32_t base, uint32_t size) {
    Memoryblock planned{};
    planned.base = base;
    planned.size = size;
    planned.type = MEMBLOCKTYPE_CONFIRMED;
    planned.allocationbase = 0x500000;
    planned.initialaccess = kReadwrite;
    return planned;
  };
  const std::vector<Memoryblock> first = {block(0x500000, 0x1000), block(0x600000, 0x2000)};
  Memoryrefresh refresh = Refreshmemorytable(table, first);
  CHECK(refresh.changes == 2);
  CHECK(refresh.announced.size() == 2);
  auto* kept = static_cast<Memoryblock*>(Findsorteddata(&table, 0x500000));
  REQUIRE(kept);
  CHECK(kept->type == MEMBLOCKTYPE_NEW);  // the table clears the confirmed bit after a refresh
  int backup = 0;
  kept->backup = &backup;
  kept->type |= MEMBLOCKTYPE_GUARDED;

  refresh = Refreshmemorytable(table, first);
  CHECK(refresh.changes == 0);
  CHECK(refresh.announced.empty());
  kept = static_cast<Memoryblock*>(Findsorteddata(&table, 0x500000));
  CHECK(kept->backup == &backup);
  CHECK(kept->type == MEMBLOCKTYPE_GUARDED);

  // The first block grows, the second is gone.
  refresh = Refreshmemorytable(table, std::vector<Memoryblock>{block(0x500000, 0x3000)});
  CHECK(refresh.changes == 2);
  REQUIRE(refresh.announced.size() == 1);
  CHECK(refresh.announced[0] == Range{0x500000, 0x3000});
  CHECK(table.count == 1);
  CHECK(static_cast<Memoryblock*>(Findsorteddata(&table, 0x500000))->backup == nullptr);
  Destroysorteddata(&table);
}
