#include "analysis/debuginfo/debuginfo.h"
#include "engine/session/session.h"
#include "tests/unit/debuginfo/fixture.h"

namespace {

void Addline(uint32_t address, uint32_t size, uint32_t key, uint32_t line) {
  const Sourceline record{address, size, key, line};
  REQUIRE(Addsorteddata(&gLinetable, &record));
}

// The module's path and debug strings 1 and 2 as source names.
void Namesources(Debugfixture& fixture, const char* first, const char* second) {
  Copytext(fixture.module->path, "C:\\app\\prog.exe");
  REQUIRE(Insertname(kBase, NAMETYPE_DEBUGSTRING, "PROG") == 0);
  REQUIRE(Insertname(kBase + 1, NAMETYPE_DEBUGSTRING, first) == 0);
  REQUIRE(Insertname(kBase + 2, NAMETYPE_DEBUGSTRING, second) == 0);
  for (const uint32_t key : {kBase + 1, kBase + 2}) {
    const Sourcefileitem file{key, 1, 0};
    REQUIRE(Addsorteddata(&gSourcefiles, &file));
  }
}

std::string Sourcepath(uint32_t key) {
  char path[PATHLEN];
  const int length = Getsourcepath(key, path);
  CHECK(length == int(std::strlen(path)));
  return path;
}

}  // namespace

TEST_CASE("Source names resolve against the module's folder unless they name one") {
  Debugfixture fixture;
  Copytext(fixture.module->path, "C:\\app\\prog.exe");
  const struct {
    const char* name;
    const char* path;
  } cases[] = {
      {"main.c", "C:\\app\\main.c"},
      {".\\main.c", "C:\\app\\main.c"},
      {"src\\main.c", "src\\main.c"},
      {"D:\\work\\main.c", "D:\\work\\main.c"},
  };
  for (const auto& [name, path] : cases) {
    REQUIRE(Insertname(kBase + 1, NAMETYPE_DEBUGSTRING, name) == 0);
    CHECK(Sourcepath(kBase + 1) == path);
  }
  CHECK(Sourcepath(kBase + 5).empty());
}

TEST_CASE("Lines are found by address through a one-record cache that any change of the table drops") {
  Debugfixture fixture;
  Namesources(fixture, "main.c", "util.c");
  Addline(kCode, 0x10, kBase + 1, 4);
  Addline(kCode + 0x10, 0x08, kBase + 1, 5);

  CHECK(Getlinefromaddress(0) == nullptr);
  const Sourceline* first = Getlinefromaddress(kCode + 4);
  REQUIRE(first);
  CHECK(first->line == 4);
  CHECK(Getlinefromaddress(kCode + 0xF) == first);
  Addline(kCode + 0x40, 4, kBase + 2, 9);  // moves nothing before it, but the answer is looked up again
  const Sourceline* again = Getlinefromaddress(kCode + 0xF);
  REQUIRE(again);
  CHECK(again->line == 4);
  CHECK(Getlinefromaddress(kCode + 0x18) == nullptr);
  CHECK(Havelineinfo());
  Deletelinerange(kCode, kCode + 0x100);
  CHECK(Getlinefromaddress(kCode + 4) == nullptr);
  CHECK_FALSE(Havelineinfo());
}

TEST_CASE("The code of a line is found by file and line") {
  Debugfixture fixture;
  Namesources(fixture, "main.c", "util.c");
  Addline(kCode, 0x10, kBase + 2, 1);
  Addline(kCode + 0x10, 0x10, kBase + 1, 7);
  Addline(kCode + 0x20, 0x10, kBase + 1, 8);
  Addline(kCode + 0x30, 0x10, kBase + 2, 8);
  const uint32_t any = uint32_t(DEBUG_ANYLINE);
  const struct {
    uint32_t start, end;
    const char* path;
    uint32_t line;
    uint32_t address;
  } cases[] = {
      {kCode, kCode + 0x100, "C:\\APP\\MAIN.C", 8, kCode + 0x20},  // the path without regard to case
      {kCode, kCode + 0x100, "C:\\app\\util.c", 8, kCode + 0x30},
      {kCode, kCode + 0x100, "C:\\app\\main.c", any, kCode + 0x10},
      {kCode + 0x18, kCode + 0x100, nullptr, any, kCode + 0x10},  // overlapping the range from below
      {kCode, kCode + 0x100, "C:\\app\\main.c", 9, 0},
      {kCode + 0x18, kCode + 0x100, "C:\\app\\main.c", 7, kCode + 0x10},
      {kCode + 0x30, kCode + 0x100, "C:\\app\\main.c", 8, 0},
      {kCode, kCode + 0x20, "C:\\app\\main.c", 8, 0},
      {kCode + 0x40, kCode + 0x100, nullptr, any, 0},
  };
  for (const auto& [start, end, path, line, address] : cases) {
    CAPTURE(path ? path : "any");
    CAPTURE(line);
    CHECK(Getaddressfromline(start, end, path, line) == address);
  }
}

TEST_CASE("Lines of modules read by the symbol handler are asked of it") {
  Debugfixture fixture;
  Namesources(fixture, "main.c", "util.c");
  fixture.module->symbolsloaded = 1;
  gSymprocess = reinterpret_cast<HANDLE>(uintptr_t{0x1234});
  gFakesymbols.byaddress = gFakesymbols.byname = true;
  Symbolline known;
  known.address = kCode + 0x20;
  known.line = 12;
  known.displacement = 0x0F;
  known.file = "UTIL.C";
  gFakesymbols.lines.push_back(known);
  Symbolline stranger = known;
  stranger.address = kCode + 0x80;
  stranger.file = "other.c";
  gFakesymbols.lines.push_back(stranger);
  // A handler may name the file by the path that the module's source name resolves to.
  Symbolline bypath = known;
  bypath.address = kCode + 0xC0;
  bypath.file = "c:\\APP\\Main.c";
  gFakesymbols.lines.push_back(bypath);
  const Sourceline* resolved = Getlinefromaddress(kCode + 0xC2);
  REQUIRE(resolved);
  CHECK(resolved->namekey == kBase + 1);

  const Sourceline* line = Getlinefromaddress(kCode + 0x24);
  REQUIRE(line);
  CHECK(line->address == kCode + 0x20);
  CHECK(line->size == 5);  // up to the address asked for
  CHECK(line->namekey == kBase + 2);
  CHECK(line->line == 11);
  const int calls = gFakesymbols.addresscalls;
  CHECK(Getlinefromaddress(kCode + 0x22) == line);
  CHECK(gFakesymbols.addresscalls == calls);
  // A file that is not among the module's strings has no line record to give.
  CHECK(Getlinefromaddress(kCode + 0x84) == nullptr);

  // A module that goes takes the remembered answer with it, though it had no line records.
  CHECK(Getlinefromaddress(kCode + 0x24) == line);
  fixture.module->symbolsloaded = 0;
  Deletelinerange(kBase, kBase + 0x10000);
  CHECK(Getlinefromaddress(kCode + 0x24) == nullptr);
  fixture.module->symbolsloaded = 1;

  // By name the handler is asked only with a path, module by module.
  CHECK_FALSE(Havelineinfo());
  REQUIRE(Createsorteddata(&gModules, "Table of modules", sizeof(Module), 8, nullptr, nullptr) == 0);
  REQUIRE(Addsorteddata(&gModules, fixture.module));
  // The module's lines are line information, though the table holds none of them.
  CHECK(Havelineinfo());
  CHECK(Getaddressfromline(kCode, kCode + 0x100, "C:\\app\\util.c", 11) == kCode + 0x20);
  CHECK(gFakesymbols.modulename == "PROG");
  CHECK(Getaddressfromline(kCode, kCode + 0x100, "C:\\app\\util.c", 5) == 0);  // the handler gave line 12
  CHECK(Getaddressfromline(kCode, kCode + 0x100, "C:\\app\\util.c", uint32_t(DEBUG_ANYLINE)) == kCode + 0x20);
  CHECK(Getaddressfromline(kCode, kCode + 0x100, nullptr, uint32_t(DEBUG_ANYLINE)) == 0);
  CHECK(Getaddressfromline(kBase + 0x20000, kBase + 0x30000, "C:\\app\\util.c", 11) == 0);
  Destroysorteddata(&gModules);
}

TEST_CASE("Source files sort by name, by path, then by module and key") {
  Debugfixture fixture;
  Namesources(fixture, "b.c", "sub\\A.h");
  REQUIRE(Insertname(kBase + 3, NAMETYPE_DEBUGSTRING, "a.c") == 0);
  const Itemheader b{kBase + 1, 1, 0}, a_h{kBase + 2, 1, 0}, a_c{kBase + 3, 1, 0};
  CHECK(Comparesourcefiles(&a_c, &a_h, 1) < 0);  // same name, ".c" before ".h"
  CHECK(Comparesourcefiles(&a_h, &b, 1) < 0);
  CHECK(Comparesourcefiles(&b, &a_h, 2) < 0);  // C:\app\b.c before sub\A.h
  CHECK(Comparesourcefiles(&a_c, &b, 2) < 0);
  CHECK(Comparesourcefiles(&b, &a_c, 0) < 0);  // by key alone
  CHECK(Comparesourcefiles(&b, &b, 1) == 0);
}
