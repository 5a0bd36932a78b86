// The dump commands' effect on bytes and layout: fills, pastes, edits, undo, the automatic backup, title clicks.
#include <string_view>
#include <vector>

#include "tests/unit/dump/dumpfixture.h"
#include "views/dump/commands.h"
#include "views/dump/dumptype.h"

namespace {

constexpr uint32_t kBase = 0x00700000;

std::vector<uint8_t> Memoryat(uint32_t address, uint32_t length) {
  std::vector<uint8_t> bytes(length);
  REQUIRE(Readmemory(bytes.data(), address, length, MEMMODE_SILENT) == length);
  return bytes;
}

}  // namespace

TEST_CASE("binary paste takes hex pairs, skipping other characters, at most the selection's length") {
  CHECK(Parsehexpairs("4D 5a-90") == std::vector<uint8_t>{0x4D, 0x5A, 0x90});
  CHECK(Parsehexpairs("4 D5") == std::vector<uint8_t>{0x4D});  // a final single digit is dropped
  CHECK(Parsehexpairs("xyz").empty());
  Fakereset();
  Fakememory(kBase, 0x1000);
  Testdump dump(kBase, 0x1000, DUMP_HEXASCII16);
  dump.d.selstart = kBase + 4;
  dump.d.selend = kBase + 6;
  CHECK(Pastehexpairs(dump.d, "4D 5a-90"));
  CHECK(Memoryat(kBase + 3, 4) == std::vector<uint8_t>{0, 0x4D, 0x5A, 0});
}

TEST_CASE("an edited string is cut at the end of a file copy") {
  std::vector<uint8_t> file(16, 0x11);
  file.resize(32, 0xEE);  // past the dump's file copy: must stay untouched
  Testdump dump(0, 16, DUMP_HEXASCII16);
  dump.d.filecopy = file.data();
  dump.d.selstart = 12;
  dump.d.selend = 14;
  const std::vector<uint8_t> edited(256, 0x22);
  CHECK(Writeeditedbytes(dump.d, edited) == 4);
  CHECK(file[11] == 0x11);
  CHECK(file[12] == 0x22);
  CHECK(file[15] == 0x22);
  CHECK(file[16] == 0xEE);
  dump.d.filecopy = nullptr;
}

TEST_CASE("a CPU pane backs its block up before the first change, and the undo restores the selection") {
  Fakereset();
  std::vector<uint8_t> original(0x1000, 0x5A);
  Memoryblock* block = Fakememory(kBase, original);
  Testdump pane(kBase, block->size, DUMP_HEXASCII16);
  pane.d.threadid = 3;
  pane.d.selstart = kBase + 8;
  pane.d.selend = kBase + 0x18;
  CHECK(!Selectiondiffers(pane.d));
  CHECK(Fillselection(pane.d, 0x00));
  REQUIRE(pane.d.backup != nullptr);
  uint8_t* first = pane.d.backup;
  CHECK(first[8] == 0x5A);
  CHECK(Memoryat(kBase + 8, 1)[0] == 0);
  CHECK(Fillselection(pane.d, 0xFF));
  CHECK(pane.d.backup == first);  // the second change keeps the first backup
  CHECK(Selectiondiffers(pane.d));
  CHECK(Restoreselection(pane.d));
  CHECK(Memoryat(kBase + 8, 0x10) == std::vector<uint8_t>(0x10, 0x5A));
  CHECK(!Selectiondiffers(pane.d));
  std::free(pane.d.backup);

  Testdump window(kBase, block->size, DUMP_HEXASCII16);  // a stand-alone dump makes no backup by itself
  window.d.selstart = kBase;
  window.d.selend = kBase + 1;
  CHECK(Fillselection(window.d, 0x01));
  CHECK(window.d.backup == nullptr);
}

TEST_CASE("commands work on an empty range at base when the selection is not inside the block") {
  Testdump dump(kBase, 0x100, DUMP_HEXASCII16);
  dump.d.selstart = kBase + 0xF0;
  dump.d.selend = kBase + 0x110;
  CHECK(Dumpselection(dump.d).empty());
  CHECK(Dumpselection(dump.d).start == kBase);
  CHECK(!Fillselection(dump.d, 0));
}

TEST_CASE("column 2's title click exchanges ASCII and UNICODE, column 3's cycles the comment mode") {
  Testdump dump(kBase, 0x100, DUMP_HEXASCII16);
  CHECK(Exchangetextkind(dump.d));
  CHECK(dump.d.dumptype == DUMP_HEXUNICODE16);
  CHECK(std::string_view(dump.d.table.bar.title[2]) == "UNICODE");
  CHECK(dump.d.table.bar.defaultwidth[2] == 9);
  Setdumptype(&dump.d, DUMP_ADDRUNICODE);
  CHECK(Exchangetextkind(dump.d));
  CHECK(dump.d.dumptype == DUMP_ADDRASCII);
  CHECK(dump.d.table.bar.defaultwidth[2] == 5);
  Setdumptype(&dump.d, DUMP_LONGHEX);
  CHECK(!Exchangetextkind(dump.d));

  Setdumptype(&dump.d, DUMP_DISASM);
  CHECK(Nextcommentmode(dump.d, 0) == DUMPCOMMENT_COMMENTS);  // without a thread always comments
  dump.d.threadid = 1;
  CHECK(Nextcommentmode(dump.d, 0) == DUMPCOMMENT_SOURCE);
  dump.d.commentmode = DUMPCOMMENT_SOURCE;
  CHECK(Nextcommentmode(dump.d, 0) == DUMPCOMMENT_PROFILE);
  dump.d.commentmode = DUMPCOMMENT_PROFILE;
  CHECK(Nextcommentmode(dump.d, 0) == DUMPCOMMENT_COMMENTS);
  CHECK(Nextcommentmode(dump.d, 2) == DUMPCOMMENT_PROFILE);
}

TEST_CASE("a memory dump's title names the block's module and section when it has them") {
  Fakereset();
  Memoryblock* block = Fakememory(kBase, 0x1000);
  CHECK(std::string_view(Memorydumptitle("Stack", kBase + 0x10, 0x20).c_str()) == "Stack - 00700010..0070002F");
  CHECK(std::string_view(Memorydumptitle(nullptr, kBase, 0x1000).c_str()) == "Dump - 00700000..00700FFF");
  Fakemodule(Modulerecord(kBase, 0x1000, "SAMPLEDLL"));  // cut to eight characters, with no terminator
  std::memcpy(block->sectionname, ".text", 5);
  CHECK(std::string_view(Memorydumptitle("", kBase, 0x1000).c_str()) == "Dump - SAMPLEDL:.text 00700000..00700FFF");
}
