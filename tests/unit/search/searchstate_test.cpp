// What the search commands repeat, where they start, and which command a hit in code selects.
#include <vector>

#include "karveth/dump.h"
#include "tests/fake/debuggee.h"
#include "tests/unit/check.h"
#include "views/search/searchstate.h"

TEST_CASE("the disassembler's search next repeats the last kind, or asks for the default") {
  gCpusearchkind = gCpusearchdefault = 0;
  bool ask = false;
  CHECK(Choosecpusearch(SEARCHKIND_NEXT, true, true, ask) == SEARCHKIND_COMMAND);  // nothing searched yet
  CHECK(ask);
  CHECK(Choosecpusearch(SEARCHKIND_MODIFIED, true, true, ask) == SEARCHKIND_MODIFIED);
  CHECK(Choosecpusearch(SEARCHKIND_NEXT, true, true, ask) == SEARCHKIND_MODIFIED);
  CHECK(!ask);
  // After the backup is gone, search next offers the command dialog instead.
  CHECK(Choosecpusearch(SEARCHKIND_NEXT, false, true, ask) == SEARCHKIND_COMMAND);
  CHECK(ask);
  CHECK(Choosecpusearch(SEARCHKIND_HITTRACE, true, true, ask) == SEARCHKIND_HITTRACE);
  CHECK(Choosecpusearch(SEARCHKIND_NEXT, true, false, ask) == SEARCHKIND_COMMAND);
  gCpusearchkind = 0;  // a cancelled dialog
  CHECK(Choosecpusearch(SEARCHKIND_NEXT, true, true, ask) == SEARCHKIND_COMMAND);
  CHECK(ask);
}

TEST_CASE("a dump's search next forgets a kind that no longer fits the display") {
  struct Case {
    int last;
    uint32_t display;
    bool backup;
    int kind;
    bool ask;
  };
  const Case cases[] = {
      {SEARCHKIND_CONSTANT, DUMP_LONGHEX, false, SEARCHKIND_CONSTANT, false},
      {SEARCHKIND_CONSTANT, DUMP_SHORTHEX, false, SEARCHKIND_SHORT, true},
      {SEARCHKIND_CONSTANT, DUMP_ADDRASCII, false, SEARCHKIND_CONSTANT, false},
      {SEARCHKIND_SHORT, DUMP_LONGSIGNED, false, SEARCHKIND_CONSTANT, true},
      {SEARCHKIND_SHORT, DUMP_HEXASCII16, false, SEARCHKIND_BINARY, true},
      {SEARCHKIND_FLOAT8, DUMP_FLOAT4, false, SEARCHKIND_BINARY, true},
      {SEARCHKIND_FLOAT10, DUMP_FLOAT10, false, SEARCHKIND_FLOAT10, false},
      {SEARCHKIND_COMMAND, DUMP_DISASM, false, SEARCHKIND_COMMAND, false},
      {SEARCHKIND_COMMAND, DUMP_HEXASCII8, false, SEARCHKIND_BINARY, true},
      {SEARCHKIND_MODIFIED, DUMP_HEXASCII16, false, SEARCHKIND_BINARY, true},
      {SEARCHKIND_MODIFIED, DUMP_HEXASCII16, true, SEARCHKIND_MODIFIED, false},
      {0, DUMP_HEXASCII16, true, SEARCHKIND_BINARY, true},
  };
  for (const Case& c : cases) {
    CAPTURE(c.last);
    CAPTURE(c.display);
    gLastsearch = gSearchkind = c.last;
    bool ask = false;
    CHECK(Choosedumpsearch(SEARCHKIND_NEXT, c.display, c.backup, ask) == c.kind);
    CHECK(ask == c.ask);
    CHECK(gLastsearch == c.kind);
  }
}

TEST_CASE("an aligned dump search starts on the items the display shows") {
  Dumpdescriptor dump{};
  dump.base = 0x1000;
  dump.size = 0x100;
  dump.firstaddr = 0x1002;
  CHECK(Searchitemsize(DUMP_ADDRASCII) == 4);
  CHECK(Searchitemsize(DUMP_SHORTHEX) == 2);
  for (const auto& [start, aligned] : std::vector<std::pair<uint32_t, uint32_t>>{
           {0x1000, 0x1002}, {0x1002, 0x1002}, {0x1003, 0x1006}, {0x1007, 0x100A}, {0x10FF, 0}}) {
    CAPTURE(start);
    CHECK(Alignsearchstart(dump, start, 4) == aligned);
  }
  CHECK(Alignsearchstart(dump, 0x1003, 1) == 0x1003);
}

TEST_CASE("a hit inside a command selects the start of that command") {
  Fakereset();
  // NOP / MOV EAX,12345678 / NOP
  const std::vector<uint8_t> code = {0x90, 0xB8, 0x78, 0x56, 0x34, 0x12, 0x90, 0x90};
  Fakememory(0x401000, Byteview(code));
  Dumpdescriptor dump{};
  dump.base = 0x401000;
  dump.size = static_cast<uint32_t>(code.size());
  CHECK(Snaptocommand(dump, 0x401003) == 0x401001);
  CHECK(Snaptocommand(dump, 0x401001) == 0x401001);
  CHECK(Snaptocommand(dump, 0x401006) == 0x401006);
}
