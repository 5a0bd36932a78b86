// Scrolling, thumb, clicks, follow, scrolling to an address, structure items and the history of dumps.
#include <vector>

#include "engine/settings/options.h"
#include "tests/unit/dump/dumpfixture.h"
#include "views/dump/dumptype.h"
#include "views/dump/history.h"
#include "views/dump/navigation.h"

namespace {

constexpr uint32_t kBase = 0x00600000;

// A block of `size` bytes of two-byte commands (MOV EBP,ESP).
void Laycommands(uint32_t size) {
  Fakereset();
  std::vector<uint8_t> bytes(size);
  for (uint32_t i = 0; i < size; ++i) bytes[i] = i % 2 ? 0xEC : 0x8B;
  Fakememory(kBase, bytes);
}

// Structure items of four bytes each; an address inside an item gives 1 and the item's start.
uint32_t Fourbyteitems(const uint8_t*, uint32_t base, uint32_t size, uint32_t address, Disasmresult* result, int) {
  if (size == 0 && !result) return 64;
  result->address = base + (address - base) / 4 * 4;
  result->commandtype = 4;
  return result->address == address ? 4 : 1;
}

}  // namespace

TEST_CASE("fixed kinds scroll by lines and never past either end") {
  Fakereset();
  Fakememory(kBase, 0x1000);
  Testdump dump(kBase, 0x100, DUMP_HEXASCII16);
  CHECK(Scrolldump(dump.d, TWM_SCROLL, 3) >= 0);
  CHECK(dump.d.firstaddr == kBase + 0x30);
  CHECK(Scrolldump(dump.d, TWM_SCROLL, 0) == Dumpscrollposition(dump.d));  // only asks
  CHECK(Scrolldump(dump.d, TWM_SCROLL, -10) >= 0);
  CHECK(dump.d.firstaddr == kBase);
  CHECK(Scrolldump(dump.d, TWM_SCROLL, -1) == -1);
  CHECK(Scrolldump(dump.d, TWM_SCROLL, 100) == TABLE_THUMBRANGE);
  CHECK(dump.d.firstaddr == kBase + 0xF0);  // the last whole line becomes first
  CHECK(Scrolldump(dump.d, TWM_ALTSCROLL, -3) >= 0);
  CHECK(dump.d.firstaddr == kBase + 0xED);  // by bytes
  CHECK(Scrolldump(dump.d, TWM_ALTSCROLL, 100) >= 0);
  CHECK(dump.d.firstaddr == kBase + 0xFF);  // at most to the last byte

  dump.d.firstaddr = kBase + 0xF8;  // 8 bytes before the end: no whole line follows
  CHECK(Scrolldump(dump.d, TWM_SCROLL, 1) == -1);
  CHECK(Scrolldump(dump.d, TWM_MOVE, TWM_MOVEFIRST) == 0);
  CHECK(dump.d.firstaddr == kBase);
  CHECK(Scrolldump(dump.d, TWM_MOVE, TWM_MOVELAST) >= 0);
  CHECK(dump.d.firstaddr == kBase + 0xF0);

  Testdump empty(kBase, 0, DUMP_HEXASCII16);
  CHECK(Scrolldump(empty.d, TWM_SCROLL, 1) == 0);
}

TEST_CASE("a block shorter than a line never shows from before its base") {
  Fakereset();
  Fakememory(kBase, 0x1000);
  Testdump dump(kBase + 0x10, 6, DUMP_HEXASCII16);
  CHECK(Scrolldump(dump.d, TWM_MOVE, TWM_MOVELAST) == -1);
  CHECK(dump.d.firstaddr == kBase + 0x10);
  for (const int thumb : {0, 0x2000, int{TABLE_THUMBRANGE}}) {
    Thumbdump(dump.d, thumb);
    CHECK(dump.d.firstaddr == kBase + 0x10);
  }
}

TEST_CASE("the thumb puts a fixed view on its line grid and a disassembly on a command") {
  Laycommands(0x1000);
  Testdump hex(kBase, 0x1000, DUMP_HEXASCII16);
  hex.d.firstaddr = kBase + 4;  // off the grid by 4
  CHECK(Thumbdump(hex.d, 0x2000) >= 0);
  CHECK(hex.d.firstaddr == kBase + 0x804);
  CHECK(Thumbdump(hex.d, TABLE_THUMBRANGE) >= 0);
  CHECK(hex.d.firstaddr == kBase + 0xFF4);
  CHECK(Thumbdump(hex.d, 0) >= 0);
  CHECK(hex.d.firstaddr == kBase);

  Testdump code(kBase, 0x1000, DUMP_DISASM);
  CHECK(Thumbdump(code.d, 0x2000) >= 0);
  CHECK(code.d.firstaddr == kBase + 0x7FE);
  CHECK(Scrolldump(code.d, TWM_MOVE, TWM_MOVELAST) >= 0);
  CHECK(code.d.firstaddr == kBase + 0xFFE);  // the last command is the first line
  CHECK(Scrolldump(code.d, TWM_SCROLL, 5) == -1);
  CHECK(Scrolldump(code.d, TWM_SCROLL, -3) >= 0);
  CHECK(code.d.firstaddr == kBase + 0xFF8);
}

TEST_CASE("clicks select the item under the mouse and Shift-clicks extend from the anchor") {
  Fakereset();
  Fakememory(kBase, 0x1000);
  Testdump dump(kBase, 0x100, DUMP_HEXASCII16);
  CHECK(Clickdump(dump.d, false, 2 << 16 | 5, 2) == 1);  // ASCII column, character 5 of row 2
  CHECK(dump.d.selstart == kBase + 37);
  CHECK(dump.d.selend == kBase + 38);
  CHECK(Clickdump(dump.d, false, 1 << 16 | 7, 0) == 1);  // the hex column: character 7 is byte 2
  CHECK(dump.d.selstart == kBase + 2);
  CHECK(Clickdump(dump.d, false, 1 << 16 | 7, 0) == 0);  // unchanged
  CHECK(Clickdump(dump.d, true, 1 << 16 | 0, 1) == 1);
  CHECK(dump.d.selstart == kBase + 2);
  CHECK(dump.d.selend == kBase + 0x11);
  CHECK(Clickdump(dump.d, true, 1 << 16 | 0, 0) == 1);  // before the anchor: through the anchor's item
  CHECK(dump.d.selstart == kBase);
  CHECK(dump.d.selend == kBase + 3);
  CHECK(Clickdump(dump.d, false, 0 << 16 | 3, 0) == -1);  // the address column starts no selection
  CHECK(Clickdump(dump.d, true, 0 << 16 | 3, 0) == 0);
  CHECK(Clickdump(dump.d, false, 1 << 16 | 200, 40) == 1);  // both ends stop at the block end
  CHECK(dump.d.selstart == kBase + 0x100);
  CHECK(dump.d.selend == kBase + 0x100);

  Testdump longs(kBase, 0x100, DUMP_LONGSIGNED);
  CHECK(Clickdump(longs.d, false, 1 << 16 | 25, 1) == 1);  // item 2 of row 1
  CHECK(longs.d.selstart == kBase + 0x18);
  CHECK(longs.d.selend == kBase + 0x1C);
  Testdump unicode(kBase, 0x100, DUMP_HEXUNICODE16);
  CHECK(Clickdump(unicode.d, false, 2 << 16 | 3, 0) == 1);  // the fourth UTF-16 character
  CHECK(unicode.d.selstart == kBase + 6);
  CHECK(unicode.d.selend == kBase + 8);
  Testdump stack(kBase, 0x100, DUMP_ADDRESS);
  CHECK(Clickdump(stack.d, false, 0 << 16 | 3, 3) == 1);  // address kinds select the line's dword anywhere
  CHECK(stack.d.selstart == kBase + 12);
  CHECK(stack.d.selend == kBase + 16);

  uint8_t backup[0x100] = {};
  dump.d.backup = backup;
  Setdumpbackupview(&dump.d, 1);
  CHECK(Clickdump(dump.d, false, 1 << 16 | 0, 0) == 0);  // nothing is selected in the backup view
}

TEST_CASE("disassembly clicks select whole commands") {
  Laycommands(0x100);
  Testdump code(kBase, 0x100, DUMP_DISASM);
  CHECK(Clickdump(code.d, false, 2 << 16, 3) == 1);
  CHECK(code.d.selstart == kBase + 6);
  CHECK(code.d.selend == kBase + 8);
  CHECK(Clickdump(code.d, true, 2 << 16, 1) == 1);  // above the anchor: to the end of the anchor's command
  CHECK(code.d.selstart == kBase + 2);
  CHECK(code.d.selend == kBase + 8);
}

TEST_CASE("following the address column sets and removes the relative origin") {
  Fakereset();
  Fakememory(kBase, 0x1000);
  Testdump dump(kBase, 0x100, DUMP_HEXASCII16);
  CHECK(Followdump(dump.d, 0, 2) == 1);
  CHECK(dump.d.relbase == kBase + 0x20);
  CHECK(dump.d.relname[0] == '$');
  CHECK(Followdump(dump.d, 0, 2) == 1);
  CHECK(dump.d.relbase == 0);
  CHECK(Followdump(dump.d, 1 << 16, 2) == 0);  // another column
}

TEST_CASE("scrolling a fixed view to an address moves it as little as shows the item") {
  Fakereset();
  Fakememory(kBase, 0x1000);
  Testdump dump(kBase, 0x1000, DUMP_HEXASCII16);
  CHECK(Scrolldumpinrows(&dump.d, kBase + 0x35, 0, 10) == kBase + 0x35);
  CHECK(dump.d.firstaddr == kBase);
  CHECK(Scrolldumpinrows(&dump.d, kBase + 0xA3, 0, 10) == kBase + 0xA3);
  CHECK(dump.d.firstaddr == kBase + 0x10);  // one line down
  CHECK(Scrolldumpinrows(&dump.d, kBase + 0x800, 0, 10) == kBase + 0x800);
  CHECK(dump.d.firstaddr == kBase + 0x800);
  CHECK(Scrolldumpinrows(&dump.d, kBase + 0x10, 0, 10) == kBase + 0x10);
  CHECK(dump.d.firstaddr == kBase + 0x10);
  CHECK(Scrolldumpinrows(&dump.d, kBase + 0x1000, 0, 10) == 0);  // outside the block

  Testdump longs(kBase, 0x1000, DUMP_LONGHEX);
  CHECK(Scrolldumpinrows(&longs.d, kBase + 0x7, 0, 10) == kBase + 0x4);  // aligned to the item grid
  CHECK(Scrolldumpinrows(&longs.d, kBase + 0x7, DUMPSCROLL_EXACT, 10) == kBase + 0x7);
  CHECK(longs.d.firstaddr == kBase + 0x7);
}

TEST_CASE("scrolling a disassembly to an address keeps lines after it") {
  Laycommands(0x1000);
  Testdump code(kBase, 0x1000, DUMP_DISASM);
  code.d.firstaddr = kBase + 0x100;
  CHECK(Scrolldumpinrows(&code.d, kBase + 0x111, 0, 20) == kBase + 0x110);  // inside a command: its start
  CHECK(code.d.firstaddr == kBase + 0x100);                                 // visible in the middle: unchanged
  Scrolldumpinrows(&code.d, kBase + 0x100 + 2 * 19, 0, 20);                 // on the last row
  CHECK(code.d.firstaddr == kBase + 0x104);                                 // it becomes the third-last row
  code.d.firstaddr = kBase + 0x100;
  Scrolldumpinrows(&code.d, kBase + 0x100 + 2 * 20, 0, 20);  // just below the view
  CHECK(code.d.firstaddr == kBase + 0x106);
  code.d.firstaddr = kBase + 0x100;
  Scrolldumpinrows(&code.d, kBase + 0x100 + 2 * 7, 0, 8);  // a short view keeps one line after it
  CHECK(code.d.firstaddr == kBase + 0x102);
  Scrolldumpinrows(&code.d, kBase + 0x400, 0, 20);  // far below
  CHECK(code.d.firstaddr == kBase + 0x400);
  Scrolldumpinrows(&code.d, kBase + 0x200, 0, 20);  // above
  CHECK(code.d.firstaddr == kBase + 0x200);

  gCenterfollowed = 1;
  Scrolldumpinrows(&code.d, kBase + 0x600, DUMPSCROLL_CENTRE, 20);
  CHECK(code.d.firstaddr == kBase + 0x600 - 2 * 10);
  gCenterfollowed = 0;
  gLinesaftereip = 4;
  code.d.firstaddr = kBase + 0x100;
  Scrolldumpinrows(&code.d, kBase + 0x100 + 2 * 17, 0, 20);  // row 17 of 20 with four lines to follow
  CHECK(code.d.firstaddr == kBase + 0x100 + 2 * 2);
  gLinesaftereip = 0;
}

TEST_CASE("structure items are walked through the decoder") {
  Fakereset();
  Fakememory(kBase, 0x1000);
  CHECK(Dumpitemback(nullptr, kBase, 0x100, kBase + 0x11, 0, Fourbyteitems) == kBase + 0x10);
  CHECK(Dumpitemback(nullptr, kBase, 0x100, kBase + 0x11, 1, Fourbyteitems) == kBase + 0x10);  // the move counts
  CHECK(Dumpitemback(nullptr, kBase, 0x100, kBase + 0x10, 2, Fourbyteitems) == kBase + 0x8);
  CHECK(Dumpitemback(nullptr, kBase, 0x100, kBase + 0x100, 1, Fourbyteitems) == kBase + 0xFC);
  CHECK(Dumpitemback(nullptr, kBase, 0x100, kBase + 0x10, 50, Fourbyteitems) == kBase);
  CHECK(Dumpitemback(nullptr, kBase, 0x100, kBase + 0x10, 3, nullptr) == kBase + 0xD);
  CHECK(Dumpitemforward(nullptr, kBase, 0x100, kBase + 0x10, 3, Fourbyteitems) == kBase + 0x1C);
  CHECK(Dumpitemforward(nullptr, kBase, 0x100, kBase + 0xF8, 8, Fourbyteitems) == kBase + 0x100);
  CHECK(Dumpitemforward(nullptr, kBase, 0x100, kBase - 4, 0, Fourbyteitems) == kBase);

  Testdump header(kBase, 0x100, DUMP_PEHEADER);
  header.d.decoder = Fourbyteitems;
  CHECK(Scrolldump(header.d, TWM_SCROLL, 2) >= 0);
  CHECK(header.d.firstaddr == kBase + 8);
  CHECK(Scrolldumpinrows(&header.d, kBase + 0x43, 0, 10) == kBase + 0x40);
}

TEST_CASE("the dump history walks back and forth and keeps the newest 1024 places") {
  Fakereset();
  Fakememory(kBase, 0x10000);
  Cleardumphistory();
  Testdump dump(kBase, 0x10000, DUMP_HEXASCII8);
  for (uint32_t i = 0; i < 3; ++i) {
    dump.d.firstaddr = kBase + 0x100 * i;
    Adddumphistory(&dump.d);
  }
  dump.d.firstaddr = kBase + 0x300;  // the current place, not yet recorded
  const auto back = Dumphistoryback(dump.d);
  REQUIRE(back.has_value());
  CHECK(back->firstaddr == kBase + 0x200);
  CHECK(Restoredumpplace(dump.d, *back));
  CHECK(dump.d.firstaddr == kBase + 0x200);
  const auto forward = Dumphistoryforward();
  REQUIRE(forward.has_value());
  CHECK(forward->firstaddr == kBase + 0x300);
  CHECK(Restoredumpplace(dump.d, *forward));
  CHECK(!Dumphistoryforward().has_value());
  dump.d.selstart = kBase + 0x302;  // the same place again only updates the selection
  Adddumphistory(&dump.d);
  CHECK(Dumphistorycount() == 4);
  CHECK(Dumphistoryentry(3)->selstart == kBase + 0x302);

  Cleardumphistory();
  for (uint32_t i = 0; i < DUMPHISTORY_SIZE + 1; ++i) {
    dump.d.firstaddr = kBase + 8 * i;
    Adddumphistory(&dump.d);
  }
  CHECK(Dumphistorycount() == DUMPHISTORY_SIZE);
  CHECK(Dumphistoryentry(0)->firstaddr == kBase + 8);
  CHECK(Dumphistoryentry(DUMPHISTORY_SIZE - 1)->firstaddr == kBase + 8 * DUMPHISTORY_SIZE);

  const Dumpplace nowhere{DUMP_LONGHEX, 0x7FFF0000, 0, 0};
  CHECK(!Restoredumpplace(dump.d, nowhere));
  CHECK(Dumpkind(dump.d.dumptype) == DUMPTYPE_HEXASCII);
}
