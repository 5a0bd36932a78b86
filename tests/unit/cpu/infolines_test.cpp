// The information pane's lines: operand texts in reverse, the jumps and calls that lead to the command, and the
// source line.
#include <cstring>
#include <vector>

#include "analysis/debuginfo/debuginfo.h"
#include "karveth/analysis.h"
#include "views/cpu/infolines.h"
#include "tests/fake/debuggee.h"
#include "tests/unit/check.h"
#include "tests/unit/debuginfo/fixture.h"

namespace {

Module* Laymodule(std::vector<Jumpreference>& references) {
  Fakereset();
  Fakememory(kCode, 0x1000);
  Module module = Modulerecord(0x400000, 0x2000, "info");
  module.codebase = kCode;
  module.codesize = 0x1000;
  module.jumpreferences = references.data();
  module.jumpreferencecount = static_cast<int32_t>(references.size());
  return Fakemodule(module);
}

std::string Sourcesline(uint32_t destination) {
  char text[TEXTLEN];
  const int length = Formatjumpsources(Findjumpsources(destination), text);
  return std::string(text, static_cast<size_t>(length));
}

}  // namespace

TEST_CASE("operand texts stand in reverse order above the jump sources") {
  Disasmresult result{};
  std::strcpy(result.operandinfo[0], "first");
  std::strcpy(result.operandinfo[1], "second");
  CHECK(Infooperandcount(result) == 2);
  CHECK(Infooperandslot(result, 0) == 1);
  CHECK(Infooperandslot(result, 1) == 0);
  CHECK(Infooperandslot(result, 2) == -1);
  CHECK(Infojumpline(result) == 2);
  std::strcpy(result.operandinfo[2], "third");
  CHECK(Infojumpline(result) == -1);  // no room left before the source line
}

TEST_CASE("jump sources are named by kind and listed until the line is full") {
  // Sorted by destination, then source, as the analysis keeps them.
  std::vector<Jumpreference> references = {
      {JREF_CALL, 0x010, 0x100},        {JREF_CONDITIONAL, 0x020, 0x100}, {JREF_JUMP, 0x030, 0x100},
      {JREF_CONDITIONAL, 0x040, 0x200}, {JREF_CALL, 0x050, 0x300},        {JREF_CALL, 0x060, 0x300},
  };
  for (int i = 0; i < 40; ++i) references.push_back({JREF_JUMP, static_cast<uint32_t>(0x100 + i), 0x400});
  Laymodule(references);
  CHECK(Sourcesline(kCode + 0x100) == "Local calls/jumps from 00401010, 00401020, 00401030");
  CHECK(Sourcesline(kCode + 0x200) == "Jump from 00401040");
  CHECK(Sourcesline(kCode + 0x300) == "Local calls from 00401050, 00401060");
  CHECK(Sourcesline(kCode + 0x500).empty());
  const std::string crowded = Sourcesline(kCode + 0x400);
  CHECK(crowded.starts_with("Jumps from 00401100, 00401101,"));
  CHECK(crowded.ends_with(",..."));
  CHECK(crowded.size() < 256);
  CHECK(Findjumpsources(kCode + 0x400).references.size() == 40);
}

TEST_CASE("the source line names the file and line of the command, with the line's text when the file is there") {
  Debugfixture fixture;
  const std::string path = fixture.folder / "main.c";
  const std::string contents = "int x;\nint main(void) {\n  return x + 1;\n}\n";
  REQUIRE(Writewholefile(path.c_str(), {reinterpret_cast<const uint8_t*>(contents.data()), contents.size()}));
  REQUIRE(Insertname(kBase + 1, NAMETYPE_DEBUGSTRING, path.c_str()) == 0);
  REQUIRE(Insertname(kBase + 2, NAMETYPE_DEBUGSTRING, (fixture.folder / "gone.cpp").c_str()) == 0);
  const Sourceline lines[] = {{kCode, 0x10, kBase + 1, 2}, {kCode + 0x10, 0x10, kBase + 2, 6}};
  for (const Sourceline& line : lines) REQUIRE(Addsorteddata(&gLinetable, &line));

  char text[TEXTLEN];
  int length = Formatsourceline(kCode + 4, text);
  CHECK(std::string(text, static_cast<size_t>(length)) == "main.c:3.  return x + 1;");
  length = Formatsourceline(kCode + 0x10, text);
  CHECK(std::string(text, static_cast<size_t>(length)) == "gone.cpp:7. ");
  length = Formatsourceline(kCode + 0x40, text);  // no line record: module.label+offset, here nothing
  CHECK(length == int(std::strlen(text)));
  CHECK(std::string(text).find("main.c") == std::string::npos);
}
