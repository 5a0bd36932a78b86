#include "analysis/debuginfo/debuginfo.h"
#include "analysis/debuginfo/scopes.h"
#include "analysis/debuginfo/types.h"
#include "tests/unit/debuginfo/fixture.h"

namespace {

using namespace borland;

Debugscope Scope(uint32_t start, uint32_t size, uint32_t kind = DEBUGKIND_GLOBALPROC, uint32_t body = 0) {
  return {start, size, kind, body ? body : start, 0, 0, -1, -1, -1};
}

Debugvariable Variable(int16_t kind, int32_t offset, uint32_t type = 0x74, uint32_t name = 0, int32_t size = 0) {
  return {-1, kind, int32_t(type), offset, size, -1, int32_t(name)};
}

void Settypes(Module* module, const Bytes& types) {
  Bytebuffer copy(types.size());
  std::copy(types.data.begin(), types.data.end(), copy.begin());
  Settypesblock(module, std::move(copy));
}

// Paint with its arguments and locals, read from the program's data, names and sizes completed.
void Readprogram(Debugfixture& fixture) {
  Layprogramcode();
  Bytes image;
  image.bytes(Withtrailer(Programdata().build()));
  REQUIRE(Readdebuginfo(fixture.module, 0, fixture.write("prog.exe", image).c_str()) == 0);
}

std::string Bprelname(uint32_t address, int32_t offset, int length = TEXTLEN) {
  char text[TEXTLEN] = "unchanged";
  const int written = Getbprelname(nullptr, address, offset, text, length);
  if (written > 0 || text[0] == '\0') CHECK(written == int(std::strlen(text)));
  return text;
}

}  // namespace

TEST_CASE("Variables and ranges chain to the open scope of their level") {
  Debugfixture fixture;
  Module* module = fixture.module;
  const Debugvariable local = Variable(DEBUGKIND_BPREL, -4);
  const Debugvariable range = Variable(DEBUGKIND_RANGE, 0x10, 3, 0, 8);

  CHECK(Adddebugvariable(module, 2, &local) == -1);  // no scope yet
  const Debugscope procedure = Scope(kCode + 0x100, 0x80);
  REQUIRE(Adddebugscope(2, &procedure) == 0);
  CHECK(Adddebugrange(module, 2, &range) == -1);  // a scope without variables has none to range over
  REQUIRE(Adddebugvariable(module, 2, &local) == 0);
  REQUIRE(Adddebugvariable(module, 2, &local) == 0);
  const Debugscope block = Scope(kCode + 0x120, 0x20, DEBUGKIND_BLOCK);
  REQUIRE(Adddebugscope(4, &block) == 0);
  REQUIRE(Adddebugvariable(module, 4, &local) == 0);
  REQUIRE(Adddebugrange(module, 4, &range) == 0);
  REQUIRE(Adddebugrange(module, 4, &range) == 0);

  const auto* stored = static_cast<Debugscope*>(Findsorteddata(&gScopetables[2], kCode + 0x100));
  REQUIRE(stored);
  CHECK(stored->firstvariable == 0);
  CHECK(module->debugvariables[0].next == 1);
  CHECK(module->debugvariables[1].next == -1);
  // A block's ranges count from its procedure, not from the block.
  const Debugvariable& blocklocal = module->debugvariables[2];
  REQUIRE(blocklocal.firstrange == 3);
  CHECK(module->debugvariables[3].offset == int32_t(kCode + 0x110));
  CHECK(module->debugvariables[3].next == 4);
  CHECK(gScopelevels == 5);

  Closedebugscope(2);
  CHECK(Adddebugvariable(module, 2, &local) == -1);
  CHECK(Adddebugscope(256, &procedure) == -1);
  CHECK(Getsectionaddress(module, 2) == kData);
  CHECK(Getsectionaddress(module, 0) == 0);
  CHECK(Getsectionaddress(module, 3) == 0);

  Deletedebuginfo(module);
  CHECK(gScopetables[2].count == 0);
  CHECK(module->debugvariables == nullptr);
  CHECK(Adddebugvariable(module, 4, &local) == -1);  // the open block went with the module
}

TEST_CASE("Type sizes come from the primitive table and the module's type records") {
  Debugfixture fixture;
  Settypes(fixture.module,
           Types({Structuretype(4, 0x1001, 16), Record(0x0001, 10, {{6, 0x1000}}), Record(0x0001, 10, {{6, 0x1002}}),
                  Record(0x0007, 10, {{6, 0x21}}), Record(0x0031, 8, {{4, 0x1003}}), Record(0x0005, 12, {})}));
  const struct {
    uint32_t type;
    uint32_t size;
  } cases[] = {
      {0x474, 4},   {0x4FF, 4},    // pointers, with a row or without
      {0x42, 10},   {0x99, 0},     // a primitive, and an unknown one
      {0x1000, 16}, {0x1001, 16},  // a structure, and a modifier of it
      {0x1002, 0},                 // a modifier of itself
      {0x1003, 2},  {0x1004, 2},   // an enumeration of ushort, and a reference to it
      {0x1005, 0},                 // a structure record too short for its size
      {0x1006, 0},                 // past the block
  };
  for (const auto& [type, size] : cases) {
    CAPTURE(type);
    CHECK(Gettypesize(fixture.module, type) == size);
  }
  CHECK(Gettypesize(nullptr, 0x1000) == 0);
}

TEST_CASE("Full variable names walk arrays and structures down to the byte") {
  Debugfixture fixture;
  Readprogram(fixture);
  const Debugvariable* variables = fixture.module->debugvariables;
  const Debugvariable& rc = variables[3];
  const Debugvariable& buf = variables[4];
  REQUIRE(Name(uint32_t(rc.namekey), NAMETYPE_DEBUGSTRING) == "rc");
  REQUIRE(Name(uint32_t(buf.namekey), NAMETYPE_DEBUGSTRING) == "buf");
  const struct {
    const Debugvariable* variable;
    int offset;
    const char* name;
  } cases[] = {
      {&buf, 9, "buf[2]+1"},   {&buf, 0, "buf"}, {&buf, 4, "buf[1]"},    {&rc, 8, "rc.right"},
      {&rc, 10, "rc.right+2"}, {&rc, 0, "rc"},   {&rc, 12, "rc.bottom"}, {&rc, 20, "rc+14"},
  };
  for (const auto& [variable, offset, expected] : cases) {
    char name[TEXTLEN];
    CAPTURE(expected);
    CHECK(Decodefullvarname(fixture.module, variable, offset, name) == int(std::strlen(expected)));
    CHECK(std::string(name) == expected);
  }
  char name[TEXTLEN];
  CHECK(Decodefullvarname(fixture.module, &rc, -1, name) == 0);
  CHECK(Decodefullvarname(fixture.module, nullptr, 0, name) == 0);
}

TEST_CASE("Type walks over damaged records end") {
  Debugfixture fixture;
  const Debugscope procedure = Scope(kCode, 0x40);
  REQUIRE(Adddebugscope(2, &procedure) == 0);
  REQUIRE(Insertname(kBase + 1, NAMETYPE_DEBUGSTRING, "v") == 0);
  REQUIRE(Insertname(kBase + 2, NAMETYPE_DEBUGSTRING, "m") == 0);
  Bytes selfcontinued = Record(0x0204, Bytes().u16(0x0405).u32(0x1001).zeros(8));
  Bytes shortmember = Record(0x0204, Bytes().u16(0x0406).u32(0x74));  // the member's name and offset are cut
  Settypes(fixture.module, Types({Structuretype(2, 0x1001, 8), selfcontinued, Structuretype(2, 0x1003, 8), shortmember,
                                  Arraytype(0x1004, 16), Record(0x0001, 10, {{6, 0x1004}})}));
  const struct {
    uint32_t type;
    const char* name;
  } cases[] = {
      {0x1000, "v+4"},  // a field list that continues into itself
      {0x1002, "v+4"},  // a member entry cut short
      {0x1004, "v+4"},  // an array whose elements modify themselves
      {0x1005, "v+4"},
  };
  for (const auto& [type, expected] : cases) {
    const Debugvariable variable = Variable(DEBUGKIND_BPREL, -8, type, kBase + 1, 8);
    char name[TEXTLEN];
    CAPTURE(type);
    Decodefullvarname(fixture.module, &variable, 4, name);
    CHECK(std::string(name) == expected);
  }
}

TEST_CASE("EBP-relative names are those of the procedure's body at the address") {
  Debugfixture fixture;
  Readprogram(fixture);
  CHECK(Bprelname(kPaint + 3, -8) == "rc.right");
  CHECK(Bprelname(kPaint + 0x20, 12) == "prc");
  CHECK(Bprelname(kPaint + 0x20, -30) == "buf+2");
  CHECK(Bprelname(kPaint + 0x20, 20).empty());          // no argument there
  CHECK(Bprelname(kPaint + 1, -8).empty());             // before the frame is set up
  CHECK(Bprelname(kPaint + 0x40, -8).empty());          // past the procedure
  CHECK(Bprelname(kPaint + 3, -8, 15) == "unchanged");  // too small a buffer is left alone

  // A name that does not fit is cut with "...".
  REQUIRE(Insertname(kBase + NAME_RC, NAMETYPE_DEBUGSTRING, "averyveryverylongname") == 0);
  CHECK(Bprelname(kPaint + 3, -16, 16) == "averyveryver...");
  CHECK(Bprelname(kPaint + 3, -16, 21) == "averyveryverylong...");
  CHECK(Bprelname(kPaint + 3, -16, 22) == "averyveryverylongname");
}

TEST_CASE("Numeric leaves give their value and length, and nothing when cut short") {
  const struct {
    std::vector<uint8_t> bytes;
    uint32_t value;
    int length;
  } cases[] = {
      {{0x34, 0x12}, 0x1234, 2},
      {{0x00, 0x80, 0xFE}, 0xFFFFFFFE, 3},
      {{0x01, 0x80, 0x00, 0x80}, 0xFFFF8000, 4},
      {{0x02, 0x80, 0x00, 0x80}, 0x8000, 4},
      {{0x03, 0x80, 0x78, 0x56, 0x34, 0x12}, 0x12345678, 6},
      {{0x04, 0x80, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF, 6},
      {{0x05, 0x80, 0x01, 0x02}, 0, 0},  // a kind that is not known
      {{0x03, 0x80, 0x78}, 0, 0},        // cut short
      {{0x34}, 0, 0},
  };
  for (const auto& [bytes, value, length] : cases) {
    const Numericleaf leaf = Readleaf(bytes);
    CAPTURE(value);
    CHECK(leaf.value == value);
    CHECK(leaf.length == length);
  }
  int length = -1;
  const uint8_t wide[6] = {0x04, 0x80, 1, 0, 0, 0};
  CHECK(Readnumericleaf(wide, &length) == 1);
  CHECK(length == 6);
}
