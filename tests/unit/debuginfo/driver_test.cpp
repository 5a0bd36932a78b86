#include <algorithm>

#include "analysis/debuginfo/debuginfo.h"
#include "analysis/debuginfo/describe.h"
#include "analysis/debuginfo/scopes.h"
#include "analysis/debuginfo/types.h"
#include "codec/known/database.h"
#include "engine/session/session.h"
#include "karveth/known.h"
#include "tests/unit/debuginfo/fixture.h"

namespace {

using namespace borland;

constexpr uint32_t kStruct8 = 0x1001;

struct Argument {
  int32_t offset;
  uint32_t type;
  const char* name;  // empty: the variable has no name
};

struct Procedurecase {
  const char* title;
  const char* name = "Draw";
  uint8_t convention = 0x00;
  uint32_t returns = 0x03;
  uint16_t parameters = 0;
  bool framed = true;
  std::vector<Argument> arguments;
  const char* description;  // the expected text, "" for none
};

// Describes one procedure at the start of the code, typed by a procedure record of its own.
std::string Describe(Debugfixture& fixture, const Procedurecase& test) {
  Deletenamerange(kBase, kBase + 0x10000, NAMETYPE_ANY);
  Deletedebuginfo(fixture.module);
  const Bytes types = Types({Proceduretype(test.returns, test.convention, test.parameters), Structuretype(0, 0, 8)});
  Bytebuffer copy(types.size());
  std::copy(types.data.begin(), types.data.end(), copy.begin());
  Settypesblock(fixture.module, std::move(copy));
  const Debugscope scope{kCode, 0x40, DEBUGKIND_GLOBALPROC, test.framed ? kCode + 3 : kCode, 0, 0x1000, -1, -1, -1};
  REQUIRE(Adddebugscope(DEBUG_LEVELPROCEDURE, &scope) == 0);
  REQUIRE(Insertname(kCode, NAMETYPE_LIBRARY, test.name) == 0);
  uint32_t key = kBase + 1;
  for (const Argument& argument : test.arguments) {
    if (argument.name[0]) REQUIRE(Insertname(key, NAMETYPE_DEBUGSTRING, argument.name) == 0);
    const Debugvariable variable{-1, DEBUGKIND_BPREL, int32_t(argument.type), argument.offset, 4, -1, int32_t(key++)};
    REQUIRE(Adddebugvariable(fixture.module, DEBUG_LEVELPROCEDURE, &variable) == 0);
  }
  const auto* stored = static_cast<Debugscope*>(Findsorteddata(&gScopetables[DEBUG_LEVELPROCEDURE], kCode));
  return Describeprocedure(*fixture.module, *stored);
}

std::vector<Argument> Integers(int count) {
  std::vector<Argument> arguments;
  for (int index = 0; index < count; ++index) arguments.push_back({8 + 4 * index, 0x74, "n"});
  return arguments;
}

std::string Intlines(int count) {
  std::string lines;
  for (int index = 0; index < count; ++index) lines += "  \"n\" INT\n";
  return lines;
}

}  // namespace

TEST_CASE("Procedures are described from their types so that every description compiles") {
  Debugfixture fixture;
  const std::string many = "FUNCTION PROG.Draw\n" + Intlines(31) + "  ...\nEND\n\n";
  const Procedurecase cases[] = {
      {"a void procedure without declared parameters takes those its frame addresses",
       "Draw",
       0x00,
       0x03,
       0,
       true,
       {{8, 0x74, "x"}, {12, 0x22, "y"}},
       "FUNCTION PROG.Draw\n  \"x\" INT\n  \"y\" HEX\nEND\n\n"},
      {"but not with a result", "Draw", 0x00, 0x74, 0, true, {{8, 0x74, "x"}}, "FUNCTION PROG.Draw\nEND\n\n"},
      {"nor without a frame", "Draw", 0x00, 0x03, 0, false, {{8, 0x74, "x"}}, "FUNCTION PROG.Draw\nEND\n\n"},
      {"a structure argument ends the list",
       "Draw",
       0x00,
       0x03,
       3,
       true,
       {{8, 0x74, "x"}, {12, 0x403, "p"}, {16, kStruct8, "s"}},
       "FUNCTION PROG.Draw\n  \"x\" INT\n  \"p\" PTR\n  ...\nEND\n\n"},
      {"which a stdcall procedure cannot describe",
       "Draw",
       0x07,
       0x03,
       3,
       true,
       {{8, 0x74, "x"}, {12, 0x403, "p"}, {16, kStruct8, "s"}},
       ""},
      {"a stdcall procedure",
       "Draw",
       0x47,
       0x03,
       1,
       true,
       {{8, 0x10, "c"}},
       "STDFUNC PROG.Draw\n  \"c\" CHAR\nEND\n\n"},
      {"another calling convention", "Draw", 0x02, 0x03, 1, true, {{8, 0x74, "x"}}, ""},
      {"a name of other characters is quoted",
       "TForm1::Create",
       0x00,
       0x03,
       1,
       true,
       {{8, 0x74, "x"}},
       "FUNCTION PROG.\"TForm1::Create\"\n  \"x\" INT\nEND\n\n"},
      {"a nameless argument is numbered",
       "Draw",
       0x00,
       0x03,
       2,
       true,
       {{8, 0x74, "x"}, {12, 0x74, ""}},
       "FUNCTION PROG.Draw\n  \"x\" INT\n  \"Arg2\" INT\nEND\n\n"},
      {"more parameters than slots", "Draw", 0x00, 0x03, 40, true, Integers(31), many.c_str()},
  };
  for (const Procedurecase& test : cases) {
    CAPTURE(test.title);
    const std::string description = Describe(fixture, test);
    CHECK(description == test.description);
    if (!description.empty()) CHECK(Compiledescriptiontext(description));
  }
  Discardknowndata();
}

TEST_CASE("A module name of other characters is quoted") {
  Debugfixture fixture;
  std::memcpy(fixture.module->shortname, "my-app\0\0", 8);
  const Procedurecase test{"", "Draw", 0x00, 0x03, 1, true, {{8, 0x74, "x"}}, ""};
  const std::string description = Describe(fixture, test);
  CHECK(description == "FUNCTION \"my-app\".Draw\n  \"x\" INT\nEND\n\n");
  CHECK(Compiledescriptiontext(description));
  Discardknowndata();
}

TEST_CASE("The driver names what Borland data declares and describes its procedures") {
  Debugfixture fixture;
  Layprogramcode();
  const std::string image = fixture.write("prog.exe", Withtrailer(Programdata().build()));
  REQUIRE(Readdebuginfo(fixture.module, 0, image.c_str()) == 0);
  CHECK(Name(kPaint, NAMETYPE_LIBRARY) == "Paint");
  CHECK(Name(kTotal, NAMETYPE_LIBRARY) == "gTotal");
  CHECK(fixture.module->debugvariables[0].size == 4);  // completed from the types
  REQUIRE(gFakesymbols.descriptions.size() == 1);
  CHECK(gFakesymbols.descriptions[0] == "FUNCTION PROG.Paint\n  \"hwnd\" HEX\n  \"prc\" PTR\n  \"count\" INT\nEND\n\n");

  // Read again, the module's information is replaced, not added to.
  REQUIRE(Readdebuginfo(fixture.module, 0, image.c_str()) == 0);
  CHECK(gLinetable.count == 3);
  CHECK(gSourcefiles.count == 1);
  CHECK(fixture.module->debugvariablecount == 6);
  Discardknowndata();
}

TEST_CASE("The driver looks for a .tds file only when the image holds no Borland data") {
  Debugfixture fixture;
  Layprogramcode();
  Debugdata other = Programdata();
  other.subsections[5].second = Names({"other.c"});
  fixture.write("prog.tds", Withtrailer(other.build()));
  SUBCASE("an image without data") {
    const std::string image = fixture.write("prog.exe", Bytes().zeros(0x100));
    CHECK(Readdebuginfo(fixture.module, 0, image.c_str()) == 0);
    CHECK(Name(kBase + 1, NAMETYPE_DEBUGSTRING) == "other.c");
  }
  SUBCASE("an image with data") {
    const std::string image = fixture.write("prog.exe", Withtrailer(Programdata().build()));
    CHECK(Readdebuginfo(fixture.module, 0, image.c_str()) == 0);
    CHECK(Name(kBase + 1, NAMETYPE_DEBUGSTRING) == "prog.c");
  }
  SUBCASE("an image with damaged data") {
    Debugdata damaged = Programdata();
    damaged.subsections[1].second = Symbols({End(), End()});
    const std::string image = fixture.write("prog.exe", Withtrailer(damaged.build()));
    CHECK(Readdebuginfo(fixture.module, 0, image.c_str()) == 1);
    CHECK(Name(kBase + 1, NAMETYPE_DEBUGSTRING).empty());
    CHECK(Name(kPaint, NAMETYPE_LIBRARY).empty());
  }
  Discardknowndata();
}
