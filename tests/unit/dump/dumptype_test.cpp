// Display types: the columns each lays out, the words they store, and the steps of the title click.
#include <string_view>

#include "tests/unit/dump/dumpfixture.h"
#include "views/dump/dumptype.h"

namespace {

struct Layoutcase {
  uint32_t type;
  uint32_t stored;
  int columns;
  const char* title1;
  int width1;
  int itemwidth;  // 0: not set
};

constexpr Layoutcase kLayouts[] = {
    {DUMP_HEXASCII16, DUMP_HEXASCII16, 3, "Hex dump", 48, 0},
    {DUMP_HEXUNICODE8, DUMP_HEXUNICODE8, 3, "Hex dump", 24, 0},
    {DUMP_UNICODE32, DUMP_UNICODE32, 2, "UNICODE dump", 33, 0},
    {DUMP_SHORTSIGNED, DUMP_SHORTSIGNED, 2, "16-bit short", 57, 7},
    {DUMP_LONGHEX, DUMP_LONGHEX, 2, "32-bit long", 49, 12},
    {0x4081, 0x4081, 2, "32-bit long", 97, 12},  // a short of one byte takes the 32-bit layout
    {DUMP_FLOAT10, DUMP_FLOAT10, 2, "80-bit long double", 32, 31},
    {DUMP_FLOAT8, DUMP_FLOAT8, 2, "64-bit double", 51, 25},
    {0x28014, DUMP_ADDRESS, 3, "Value", 9, 0},  // the kinds with a canonical word drop Esc-closes
    {0x21101, 0x21101, 3, "Hex dump", 48, 0},   // the others keep it
    {0x9321, DUMP_DISASM, 4, "Hex dump", 17, 0},
    {0xB000, DUMP_ADDRASCII, 4, "Value", 9, 0},
    {0xD001, DUMP_PEHEADER, 4, "Hex dump", 13, 0},
    {0xE000, 0xE000, 1, nullptr, 0, 0},
};

}  // namespace

TEST_CASE("Setdumptype lays out the columns of each kind and stores its word") {
  for (const Layoutcase& layout : kLayouts) {
    CAPTURE(layout.type);
    Testdump dump(0x400000, 0x1000, DUMP_HEXASCII8);
    Setdumptype(&dump.d, layout.type);
    CHECK(dump.d.dumptype == layout.stored);
    CHECK(dump.d.table.bar.columns == layout.columns);
    CHECK(dump.d.table.bar.defaultwidth[0] == 9);
    CHECK(std::string_view(dump.d.table.bar.title[0]) == "Address");
    if (layout.title1) {
      CHECK(std::string_view(dump.d.table.bar.title[1]) == layout.title1);
      CHECK(dump.d.table.bar.defaultwidth[1] == layout.width1);
    }
    if (layout.itemwidth) CHECK(dump.d.itemwidth == layout.itemwidth);
  }
}

TEST_CASE("Setdumptype keeps the disassembly's comment mode only while it stays disassembly") {
  Testdump dump(0x400000, 0x1000, DUMP_DISASM);
  dump.d.commentmode = DUMPCOMMENT_PROFILE;
  Setdumptype(&dump.d, DUMP_DISASM);
  CHECK(dump.d.commentmode == DUMPCOMMENT_PROFILE);
  Setdumptype(&dump.d, DUMP_HEXASCII16);
  dump.d.commentmode = DUMPCOMMENT_SOURCE;
  Setdumptype(&dump.d, DUMP_DISASM);
  CHECK(dump.d.commentmode == DUMPCOMMENT_COMMENTS);
}

TEST_CASE("the address kinds widen their value column for stack frames") {
  Testdump dump(0x400000, 0x1000, DUMP_HEXASCII8);
  dump.d.showframes = 1;
  Setdumptype(&dump.d, DUMP_ADDRUNICODE);
  CHECK(dump.d.table.bar.defaultwidth[1] == 10);
  CHECK(std::string_view(dump.d.table.bar.title[2]) == "UNICODE");
  CHECK(dump.d.table.bar.defaultwidth[2] == 3);
}

TEST_CASE("column 0 toggles the backup view only when a backup exists") {
  uint8_t backup[16] = {};
  Testdump dump(0x400000, 16, DUMP_HEXASCII16);
  Setdumpbackupview(&dump.d, 1);
  CHECK(std::string_view(dump.d.table.bar.title[0]) == "Address");
  CHECK((dump.d.dumptype & DUMPTYPE_BACKUP) == 0);
  CHECK(dump.d.table.bar.mode[0] == COLUMNMODE_FLAT);
  dump.d.backup = backup;
  Setdumpbackupview(&dump.d, 1);
  CHECK(std::string_view(dump.d.table.bar.title[0]) == "Backup");
  CHECK((dump.d.dumptype & DUMPTYPE_BACKUP) != 0);
  CHECK(dump.d.table.bar.mode[0] == COLUMNMODE_HEADERMSG);
  Setdumpbackupview(&dump.d, 0);
  CHECK(std::string_view(dump.d.table.bar.title[0]) == "Address");

  extern int gTeststacklocked;
  dump.d.menu = DUMPMENU_STACKPANE;
  gTeststacklocked = 1;
  Setdumpbackupview(&dump.d, 0);
  CHECK(std::string_view(dump.d.table.bar.title[0]) == "Locked");
  gTeststacklocked = 0;
  Setdumpbackupview(&dump.d, 0);
  CHECK(std::string_view(dump.d.table.bar.title[0]) == "Address");
}

TEST_CASE("title clicks step through rings of related types") {
  uint32_t type = DUMP_SHORTSIGNED;
  type = Nextdumptype(type);
  CHECK(type == DUMP_SHORTUNSIGNED);
  type = Nextdumptype(type);
  CHECK(type == DUMP_SHORTHEX);
  CHECK(Nextdumptype(type) == DUMP_SHORTSIGNED);
  CHECK(Nextdumptype(DUMP_FLOAT10) == DUMP_FLOAT4);
  CHECK(Nextdumptype(uint32_t{DUMP_ASCII64} | DUMPTYPE_ESCCLOSES) == DUMP_UNICODE64);
  CHECK(Nextdumptype(DUMP_ADDRESS) == 0);
  CHECK(Nextdumptype(DUMP_DISASM) == 0);
}

TEST_CASE("a type whose longest cell passes a table cell does not fit a line") {
  CHECK(Dumptypefitsline(DUMP_HEXASCII16));
  CHECK(Dumptypefitsline(0x1601));   // 96 bytes: 288 characters
  CHECK(!Dumptypefitsline(0x1611));  // 97 bytes
  CHECK(!Dumptypefitsline(0x4FF4));  // 255 longs of 12 characters
  CHECK(Dumptypefitsline(DUMP_DISASM));
}
