// Copying patched code to the executable: fixups go back to the file's base, a modified pointer cut by the selection
// is refused, and the modified regions of a block are grouped as the user is asked about them.
#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "karveth/analysis.h"
#include "tests/fake/debuggee.h"
#include "tests/unit/check.h"
#include "views/cpu/toexecutable.h"

namespace {

constexpr uint32_t kBase = 0x10000000;       // where the DLL was loaded
constexpr uint32_t kPreferred = 0x00400000;  // where its file wants it
constexpr uint32_t kCode = kBase + 0x1000;
constexpr uint32_t kFileoffset = 0x400;      // of kCode in the file

// Code with two pointers (at +2 and +8, each a 4-byte fixup) and one 2-byte fixup at +14, laid at the loaded base;
// the file holds the same code at the preferred base.
struct Relocated {
  std::vector<uint8_t> memory = std::vector<uint8_t>(16, 0x90);
  std::vector<uint8_t> file = std::vector<uint8_t>(kFileoffset + 16, 0);
  Fixup fixups[4] = {{kCode + 2, 4}, {kCode + 8, 4}, {kCode + 14, 2}, {0, 0}};
  Module* module = nullptr;

  Relocated() {
    Fakereset();
    Store<uint32_t>(memory.data() + 2, kBase + 0x2000);
    Store<uint32_t>(memory.data() + 8, kBase + 0x3000);
    for (size_t i = 0; i < memory.size(); ++i) file[kFileoffset + i] = memory[i];
    Store<uint32_t>(file.data() + kFileoffset + 2, kPreferred + 0x2000);
    Store<uint32_t>(file.data() + kFileoffset + 8, kPreferred + 0x3000);
    Fakememory(kCode, Byteview(memory));
    Module record{};
    record.base = kBase;
    record.size = 0x4000;
    record.preferredbase = kPreferred;
    record.codebase = kCode;
    record.codesize = 16;
    record.fixups = fixups;
    record.fixupcount = 3;
    std::memcpy(record.shortname, "reloc", 5);
    module = Fakemodule(record);
  }

  // The selection's bytes as the copy reads them from memory.
  std::vector<uint8_t> Selection(uint32_t start, uint32_t end) const {
    return {memory.begin() + (start - kCode), memory.begin() + (end - kCode)};
  }
  Fixupcheck Check(std::vector<uint8_t>& buffer, uint32_t start) {
    return Rebasefixups(*module, start, buffer, file, kFileoffset + (start - kCode), true);
  }
};

}  // namespace

TEST_CASE("an unchanged pointer of a relocated DLL is copied as the file's value, and no question is asked") {
  Relocated code;
  std::vector<uint8_t> buffer = code.Selection(kCode, kCode + 12);
  const Fixupcheck check = code.Check(buffer, kCode);
  CHECK_FALSE(check.modified);
  CHECK_FALSE(check.partial);
  CHECK(std::memcmp(buffer.data(), code.file.data() + kFileoffset, 12) == 0);
}

TEST_CASE("a patched pointer marks the copy; one cut by the selection refuses it") {
  Relocated code;
  Store<uint32_t>(code.memory.data() + 8, kBase + 0x13000);  // the user changed the second pointer's third byte
  Fakememory(kCode, Byteview(code.memory));

  std::vector<uint8_t> whole = code.Selection(kCode, kCode + 12);
  Fixupcheck check = code.Check(whole, kCode);
  CHECK(check.modified);
  CHECK_FALSE(check.partial);
  CHECK(Load<uint32_t>(whole.data() + 8) == kPreferred + 0x13000);  // rebased, patch kept

  std::vector<uint8_t> cut = code.Selection(kCode + 10, kCode + 16);  // starts inside the patched pointer
  check = code.Check(cut, kCode + 10);
  CHECK(check.partial);  // refused, though a 2-byte fixup follows in the selection

  std::vector<uint8_t> cutclean = code.Selection(kCode + 4, kCode + 7);  // ends inside the first, unchanged pointer
  check = code.Check(cutclean, kCode + 4);
  CHECK_FALSE(check.partial);
  CHECK_FALSE(check.modified);
  CHECK(cutclean[0] == code.file[kFileoffset + 4]);  // the selected bytes of the pointer, rebased
  CHECK(cutclean[1] == code.file[kFileoffset + 5]);
}

TEST_CASE("a fixup of another size always marks the copy") {
  Relocated code;
  std::vector<uint8_t> buffer = code.Selection(kCode + 12, kCode + 16);
  CHECK(code.Check(buffer, kCode + 12).modified);
}

TEST_CASE("modified regions: changes within three commands of each other form one region") {
  Fakereset();
  const std::vector<uint8_t> backup(32, 0x90);  // NOPs: one command a byte
  struct Case {
    std::vector<uint32_t> changed;
    std::vector<Coderegion> regions;
  };
  const Case cases[] = {
      {{}, {}},
      {{2, 5}, {{kCode + 2, kCode + 6}}},                          // two unchanged commands between: one region
      {{2, 6}, {{kCode + 2, kCode + 3}, {kCode + 6, kCode + 7}}},  // three: two regions
      {{0, 31}, {{kCode, kCode + 1}, {kCode + 31, kCode + 32}}},   // at both ends of the block
  };
  for (const Case& test : cases) {
    std::vector<uint8_t> memory = backup;
    for (const uint32_t offset : test.changed) memory[offset] = 0x40;  // INC EAX, also one byte
    const std::vector<Coderegion> regions = Findmodifiedregions(memory, backup, kCode);
    REQUIRE(regions.size() == test.regions.size());
    for (size_t i = 0; i < regions.size(); ++i) {
      CAPTURE(i);
      CHECK(regions[i].start == test.regions[i].start);
      CHECK(regions[i].end == test.regions[i].end);
    }
  }
}

TEST_CASE("modified regions over analysed code start at the command that holds the change") {
  Fakereset();
  std::vector<uint8_t> map(32);
  for (size_t i = 0; i < map.size(); ++i) map[i] = i % 2 ? ANA_CODECONT : ANA_COMMAND;
  Module module{};
  module.base = kCode - 0x1000;
  module.size = 0x2000;
  module.codebase = kCode;
  module.codesize = 32;
  module.analysismap = map.data();
  std::memcpy(module.shortname, "mapped", 6);
  Fakemodule(module);
  std::vector<uint8_t> backup(32);
  for (size_t i = 0; i < backup.size(); i += 2) backup[i] = 0x89, backup[i + 1] = 0xC0;  // MOV EAX,EAX
  std::vector<uint8_t> memory = backup;
  memory[5] = 0xC9;   // the third command becomes MOV ECX,ECX
  memory[29] = 0xDB;  // and the fifteenth MOV EBX,EBX
  const std::vector<Coderegion> regions = Findmodifiedregions(memory, backup, kCode);
  REQUIRE(regions.size() == 2);
  CHECK(regions[0].start == kCode + 4);
  CHECK(regions[0].end == kCode + 6);
  CHECK(regions[1].start == kCode + 28);
  CHECK(regions[1].end == kCode + 30);
}
