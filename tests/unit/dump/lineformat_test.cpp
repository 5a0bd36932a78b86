// The line formatter over the fake debuggee: what each kind shows, where the block ends, what is selected or changed.
#include <string>

#include "engine/settings/options.h"
#include "tests/unit/dump/dumpfixture.h"
#include "views/dump/dumptype.h"
#include "views/dump/lineformat.h"

namespace {

constexpr uint32_t kBase = 0x00500000;

// 0x00, 0x01 ... laid down at kBase, in a block of `size` bytes.
void Laysequence(uint32_t size) {
  Fakereset();
  std::vector<uint8_t> bytes(size);
  for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i);
  Fakememory(kBase, bytes);
}

}  // namespace

TEST_CASE("a hex/ASCII line shows bytes, separators and blanks past the block end") {
  Laysequence(0x1000);
  Testdump dump(kBase + 0xFF8, 8, DUMP_HEXASCII16);  // the block ends halfway through the line
  const auto lines = dump.paint(2);
  CHECK(lines[0][0].text == "00500FF8");
  CHECK(lines[0][0].flags == DRAWFLAG_GREY);
  CHECK(lines[0][1].text == "F8 F9 FA FB FC FD FE FF " + std::string(24, ' '));
  CHECK(lines[0][1].flags == DRAWFLAG_MASK);
  CHECK(lines[0][1].mask[11] == CHARATTR_GLYPH);  // the blank after the fourth byte
  CHECK(lines[0][1].mask[8] == 0);
  CHECK(lines[0][2].text == std::string("\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF", 8) + std::string(8, ' '));
  CHECK(lines[1][0].text.empty());  // a line that starts past the block has no address
  CHECK(lines[1][1].text == std::string(48, ' '));
  CHECK(Lastdumppaintrange().length == 8);
}

TEST_CASE("the ASCII column hides control bytes, and with the option every byte that is not text") {
  Fakereset();
  const uint8_t bytes[] = {'A', 0x07, 0x0A, 0x00, 0x09, 0x0D, 0x0C, 'z'};
  Fakememory(kBase, bytes);
  Testdump dump(kBase, 8, DUMP_HEXASCII8);
  CHECK(dump.paint(1)[0][2].text == "A\x07.....z");
  gAsciionlyprintable = 1;
  CHECK(dump.paint(1)[0][2].text == "A......z");
  gAsciionlyprintable = 0;
}

TEST_CASE("numbers fill their fields, and an item cut by the block end shows a question mark") {
  Fakereset();
  const uint8_t bytes[] = {0xFF, 0xFF, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xAA};
  Fakememory(kBase, bytes);
  struct Numbercase {
    uint32_t type;
    uint32_t size;
    std::string text;
  };
  const Numbercase cases[] = {
      {DUMP_SHORTSIGNED, 5, "    -1   4660      ?" + std::string(5 * 7 + 1, ' ')},
      {DUMP_SHORTUNSIGNED, 4, " 65535   4660" + std::string(6 * 7 + 1, ' ')},
      {DUMP_SHORTHEX, 4, "  FFFF   1234" + std::string(6 * 7 + 1, ' ')},
      {DUMP_LONGSIGNED, 9, "  305463295   305419896           ?" + std::string(12 + 1, ' ')},
      {DUMP_LONGHEX, 8, "   1234FFFF    12345678" + std::string(2 * 12 + 1, ' ')},
  };
  for (const Numbercase& number : cases) {
    CAPTURE(number.type);
    Testdump dump(kBase, number.size, number.type);
    const Cell cell = dump.paint(1)[0][1];
    CHECK(cell.text == number.text.substr(0, cell.text.size()));
    CHECK(cell.text.size() == static_cast<size_t>(dump.d.itemwidth) * Dumpitemcount(number.type));
  }
}

TEST_CASE("floats are printed item by item") {
  Fakereset();
  const float values[] = {1.5f, -2.0f};
  Fakememory(kBase, Byteview(reinterpret_cast<const uint8_t*>(values), sizeof values));
  Testdump dump(kBase, 8, DUMP_FLOAT4);
  const std::string text = dump.paint(1)[0][1].text;
  CHECK(text.substr(0, 15).find("1.5") != std::string::npos);
  CHECK(text.substr(15, 15).find("-2") != std::string::npos);
  CHECK(text.substr(30) == std::string(30, ' '));
}

TEST_CASE("UNICODE text: special characters become dots, a character cut in half a grey question mark") {
  Fakereset();
  const uint8_t bytes[] = {'H', 0, 0x0A, 0, 0xFF, 0xFE, 'i', 0, '!'};
  Fakememory(kBase, bytes);
  Testdump dump(kBase, 9, DUMP_HEXUNICODE8);
  const Cell cell = dump.paint(1)[0][2];
  CHECK(cell.flags == (DRAWFLAG_MASK | DRAWFLAG_UNICODE));
  CHECK(cell.text == "H..i");
  Testdump cut(kBase, 9, DUMP_UNICODE32);
  const Cell text = cut.paint(1)[0][1];
  CHECK(text.text.substr(0, 6) == "H..i? ");
  CHECK(text.mask[4] == CHARATTR_GREY);
}

TEST_CASE("selection and changes are marked by item, and the address-with-text kinds select the whole cell") {
  Laysequence(0x100);
  std::vector<uint8_t> backup(0x100);
  for (uint32_t i = 0; i < backup.size(); ++i) backup[i] = static_cast<uint8_t>(i);
  backup[3] = 0x55;  // byte 3 differs from memory
  Testdump shorts(kBase, 0x100, DUMP_SHORTHEX);
  shorts.d.backup = backup.data();
  shorts.d.selstart = kBase + 4;
  shorts.d.selend = kBase + 5;  // one byte of the third item
  const Cell cell = shorts.paint(1)[0][1];
  CHECK(cell.mask[0] == 0);
  CHECK(cell.mask[7] == CHARATTR_HILITE);     // the second item holds the changed byte
  CHECK(cell.mask[14] == CHARATTR_SELECTED);  // the third item overlaps the selection
  CHECK(cell.mask[20] == CHARATTR_SELECTED);

  Testdump text(kBase, 0x100, DUMP_ADDRASCII);
  text.d.selstart = kBase + 1;
  text.d.selend = kBase + 2;
  const auto lines = text.paint(2);
  CHECK(lines[0][2].flags == (DRAWFLAG_MASK | DRAWFLAG_SELECTED));
  for (uint8_t attribute : lines[0][2].mask) CHECK(attribute == 0);
  CHECK(lines[0][1].text == "03020100");
  CHECK(lines[1][0].flags == DRAWFLAG_GREY);
  CHECK(lines[1][0].text == "00500004");
}

TEST_CASE("the address column shows the relative origin, and a file dump shows offsets only") {
  Laysequence(0x100);
  Testdump dump(kBase, 0x100, DUMP_ADDRESS);
  dump.d.relbase = kBase + 4;
  dump.d.relname[0] = '$';
  const auto lines = dump.paint(3);
  CHECK(lines[0][0].text == "$-4      00500000");
  CHECK(lines[1][0].text == "$ ==>    00500004");
  CHECK(lines[1][0].flags == DRAWFLAG_HILITE);
  CHECK(lines[2][0].text == "$+4      00500008");

  std::vector<uint8_t> file(32, 0x41);
  Testdump filedump(0, 32, DUMP_HEXASCII16);
  filedump.d.filecopy = file.data();
  filedump.d.threadid = 1;  // a file never shows a thread's marks
  Setdumpbackupview(&filedump.d, 0);
  CHECK(std::string(filedump.d.table.bar.title[0]) == "Offset");
  const auto filelines = filedump.paint(3);
  CHECK(filelines[1][0].text == "00000010");
  CHECK(filelines[1][1].text.substr(0, 6) == "41 41 ");
  CHECK(filelines[2][0].text.empty());
}

TEST_CASE("a read that fails partway shortens the range to what was readable") {
  Fakereset();
  Fakememory(kBase, 0x1000);
  Memoryblock block{};
  block.base = kBase;
  block.size = 0x2000;
  Fakeblock(block);
  Testdump dump(kBase + 0xFF0, 0x1010, DUMP_HEXASCII16);
  const auto lines = dump.paint(3);
  CHECK(Lastdumppaintrange().length == 0x10);
  CHECK(lines[0][1].text.substr(0, 3) == "00 ");
  CHECK(lines[1][0].text == "00501000");
  CHECK(lines[1][1].text == std::string(48, ' '));
}

TEST_CASE("disassembly rows over memory that cannot be read each keep an address of their own") {
  Fakereset();
  const uint8_t code[] = {0x55, 0x8B, 0xEC};
  Fakememory(kBase + 0xFFD, code);  // the page after these three bytes is not readable
  Memoryblock block{};
  block.base = kBase;
  block.size = 0x2000;
  Fakeblock(block);
  Testdump dump(kBase, 0x2000, DUMP_DISASM);
  dump.d.firstaddr = kBase + 0xFFD;
  const auto lines = dump.paint(4);
  CHECK(lines[1][2].text.find("MOV") != std::string::npos);
  CHECK(lines[2][0].text == "00501000");
  CHECK(lines[3][0].text == "00501001");
  CHECK(lines[3][2].text.empty());
}

TEST_CASE("a line of any item count is cut to one table cell") {
  Laysequence(0x1000);
  for (const uint32_t type : {0x1FF1u, 0x4FF4u, 0x7FF8u, 0x3FF2u, 0x2FF1u}) {
    CAPTURE(type);
    Testdump dump(kBase, 0x1000, type);
    dump.d.itemwidth = 31;  // as a plug-in may leave it
    Setdumptype(&dump.d, type);
    const auto lines = dump.paint(2);
    for (const Cell& cell : lines[1]) CHECK(cell.text.size() <= TABLE_MAXCHARS);
  }
}

TEST_CASE("disassembly decodes a command a line, also over rows that the paint skips") {
  Fakereset();
  const uint8_t code[] = {0x55, 0x8B, 0xEC, 0x90, 0xC3};
  Fakememory(kBase, code);
  Testdump dump(kBase, sizeof code, DUMP_DISASM);
  dump.d.selstart = kBase + 1;
  dump.d.selend = kBase + 3;
  dump.d.table.rows.count = 4;
  dump.d.table.firstrow = 2;  // rows 0 and 1 lie outside the painted area
  const Cell command = dump.cell(2);
  CHECK(command.text.find("NOP") != std::string::npos);
  CHECK(dump.cell(0).text == "00500003");
  dump.d.table.firstrow = 3;
  CHECK(dump.cell(2).text.find("RET") != std::string::npos);
  const auto lines = dump.paint(3);
  CHECK(lines[0][2].text.find("PUSH") != std::string::npos);
  CHECK(lines[1][0].flags == DRAWFLAG_SELECTED);
  CHECK(lines[2][0].flags == DRAWFLAG_GREY);
  CHECK(dump.d.lastaddr == kBase + 3);
}

TEST_CASE("a CPU pane marks the line at EIP or ESP and greys everything while inactive") {
  Laysequence(0x100);
  Registers registers{};
  registers.eip = kBase + 2;
  registers.general[4] = kBase + 8;
  Thread* thread = Fakethread(7, registers);
  thread->registersvalid = 1;
  Testdump stack(kBase, 0x100, DUMP_ADDRESS);
  stack.d.threadid = 7;
  const auto lines = stack.paint(3);
  CHECK(lines[2][0].flags == DRAWFLAG_INVERSE);
  CHECK(lines[1][0].flags == DRAWFLAG_GREY);
  CHECK((lines[1][1].flags & DRAWFLAG_GREY) != 0);  // below ESP
  stack.d.inactive = 1;
  const auto inactive = stack.paint(1);
  for (const Cell& cell : inactive[0]) CHECK((cell.flags & DRAWFLAG_GREY) != 0);
}
