#include "analysis/debuginfo/debuginfo.h"
#include "analysis/debuginfo/scopes.h"
#include "analysis/debuginfo/types.h"
#include "engine/session/session.h"
#include "tests/unit/debuginfo/fixture.h"

namespace {

using namespace borland;

int Readimage(Debugfixture& fixture, const Bytes& file, uint32_t debugdirectory = 0) {
  return Readborlanddebuginfo(fixture.module, debugdirectory, fixture.write("prog.exe", file).c_str());
}

// Nothing of the module's debug information is left.
void Requirenothingkept(const Debugfixture& fixture) {
  CHECK(Name(kBase, NAMETYPE_DEBUGSTRING).empty());
  CHECK(Name(kBase + NAME_PAINT, NAMETYPE_DEBUGSTRING).empty());
  CHECK(gLinetable.count == 0);
  CHECK(gSourcefiles.count == 0);
  for (int level = 0; level < gScopelevels; ++level) CHECK(gScopetables[level].count == 0);
  CHECK(fixture.module->debugvariablecount == 0);
  CHECK(fixture.module->debugtypes == nullptr);
}

}  // namespace

TEST_CASE("The Borland reader gives scopes, variables, lines, source files, types and the main program") {
  Debugfixture fixture;
  Layprogramcode();
  Bytes image;
  image.zeros(0x400);
  image.bytes(Withtrailer(Programdata().build()));
  REQUIRE(Readimage(fixture, image) == 0);
  CHECK(Logged("  Debugging information (Borland format) available"));

  CHECK(Name(kBase, NAMETYPE_DEBUGSTRING) == "PROG");
  CHECK(Name(kBase + NAME_PAINT, NAMETYPE_DEBUGSTRING) == "Paint");
  const auto* procedure = static_cast<Debugscope*>(Findsorteddata(&gScopetables[DEBUG_LEVELPROCEDURE], kPaint));
  REQUIRE(procedure);
  CHECK(procedure->size == 0x40);
  CHECK(procedure->bodystart == kPaint + 3);  // after PUSH EBP, MOV EBP,ESP
  CHECK(procedure->type == kPainttype);
  CHECK(fixture.module->debugvariablecount == 6);  // five in Paint, gTotal at the module level
  CHECK(fixture.module->mainprogram == kPaint);

  uint32_t start = 0, end = 0;
  REQUIRE(Getsourcefilelimits(kBase + NAME_MODULE, &start, &end) == 0);
  CHECK(start == kCode);
  CHECK(end == kCode + 0x200);
  CHECK(gSourcefiles.count == 1);

  // Four pairs give three records: the last pair only ends the one before it.
  CHECK(gLinetable.count == 3);
  const Sourceline* line = Getlinefromaddress(kPaint + 0x10);
  REQUIRE(line);
  CHECK(line->line == 11);
  CHECK(line->size == 0x30);
  CHECK(line->namekey == kBase + NAME_FILE);
  CHECK(Getlinefromaddress(kPaint + 0x40) == nullptr);
  CHECK(Gettypesize(fixture.module, kRect) == 16);
}

TEST_CASE("The debug data is found by its trailer or behind the debug directory") {
  Debugfixture fixture;
  SUBCASE("a trailer of distance 40 over data that fills it") {
    Bytes data;
    data.text("FB0A").u32(8).u16(16).u16(12).u32(0).u32(0).u32(0).to(32);  // an empty directory
    CHECK(Readimage(fixture, Withtrailer(data)) == 0);
  }
  SUBCASE("a trailer whose distance is 31 names no debug data") {
    Bytes file;
    file.zeros(64).text("FB0A").u32(31);
    CHECK(Readimage(fixture, file) == -1);
  }
  SUBCASE("without a trailer, the data stands 32 bytes after the debug directory") {
    Bytes file;
    file.zeros(0x200 + 32).bytes(Programdata().build()).zeros(16);
    CHECK(Readimage(fixture, file, 0x200) == 0);
    CHECK(Readimage(fixture, file, 0) == -1);
  }
  SUBCASE("data without the signature is none") {
    Bytes data = Programdata().build();
    data.data[0] = 'X';
    CHECK(Readimage(fixture, Withtrailer(data)) == -1);
  }
  SUBCASE("a missing file is none") {
    CHECK(Readborlanddebuginfo(fixture.module, 0, (fixture.folder / "absent.exe").c_str()) == -1);
  }
}

TEST_CASE("Damaged Borland data leaves nothing of the module behind") {
  Debugfixture fixture;
  Layprogramcode();
  Debugdata data = Programdata();
  SUBCASE("a procedure left open at the end of its subsection") {
    data.subsections[1].second =
        Symbols({Procedure(0x0205, 0x100, 1, 0x40, kPainttype, NAME_PAINT), Bprel(8, 0x75, NAME_HWND)});
  }
  SUBCASE("a record longer than its subsection") {
    data.subsections[1].second = Symbols({Bprel(8, 0x75, NAME_HWND)});
    data.subsections[1].second.put16(4, 0x400);
  }
  SUBCASE("a record shorter than its kind") {
    data.subsections[3].second = Globalsymbols({Record(0x0202, 12, {{4, 0x10}})});
  }
  SUBCASE("a section that the module does not have") {
    data.subsections[2].second = Sourcemodule(NAME_FILE, 7, {{0x100, 10}, {0x103, 11}});
  }
  SUBCASE("a type offset outside its subsection") {
    Bytes types = Programtypes();
    types.data[8] = 0xF0;
    types.data[9] = 0xFF;
    data.subsections[4].second = types;
  }
  Bytes built = data.build();
  SUBCASE("a directory that links to itself") {
    // The directory's next-directory field points back at the directory.
    const uint32_t directory = Load<uint32_t>(built.data.data() + 4);
    for (int i = 0; i < 4; ++i) built.data[directory + 8 + i] = uint8_t(directory >> (8 * i));
  }
  CHECK(Readimage(fixture, Withtrailer(built)) == 1);
  Requirenothingkept(fixture);
  CHECK_FALSE(Logged("  Debugging information (Borland format) available"));
}

TEST_CASE("Every truncation of Borland data reads as none, read or damaged, and damaged keeps nothing") {
  Debugfixture fixture;
  Layprogramcode();
  const Bytes whole = Programdata().build();
  for (size_t length = 0; length < whole.size(); ++length) {
    Bytes cut;
    cut.data.assign(whole.data.begin(), whole.data.begin() + ptrdiff_t(length));
    const int result = Readimage(fixture, Withtrailer(cut));
    CAPTURE(length);
    CHECK((result == -1 || result == 0 || result == 1));
    if (result == 1) Requirenothingkept(fixture);
    Deletelinerange(kBase, kBase + 0x10000);
    Deletenamerange(kBase, kBase + 0x10000, NAMETYPE_ANY);
    Deletedebuginfo(fixture.module);
  }
}

TEST_CASE("Doubtful parts of Borland data are passed over without failing the read") {
  Debugfixture fixture;
  Debugdata data;
  SUBCASE("a module subsection of another style is skipped") {
    data.add(0x0120, Moduleinfo(1, 0, 0x200, NAME_MODULE, 0x1234));
    REQUIRE(Readimage(fixture, Withtrailer(data.build())) == 0);
    CHECK(gScopetables[DEBUG_LEVELSOURCE].count == 0);
  }
  SUBCASE("descending line offsets add no wrapped record") {
    data.add(0x0127, Sourcemodule(NAME_FILE, 1, {{0x100, 10}, {0x80, 11}, {0x120, 12}}));
    REQUIRE(Readimage(fixture, Withtrailer(data.build())) == 0);
    REQUIRE(gLinetable.count == 1);
    CHECK(static_cast<Sourceline*>(gLinetable.items)[0].address == kCode + 0x80);
    CHECK(static_cast<Sourceline*>(gLinetable.items)[0].size == 0xA0);
  }
  SUBCASE("a subsection that runs past the data is logged and read shortened") {
    data.directoryfirst = true;
    data.add(0x0130, Programnames());
    Bytes built = data.build();
    const uint32_t sizefield = 8 + 16 + 8;
    const uint32_t size = Load<uint32_t>(built.data.data() + sizefield);
    for (int i = 0; i < 4; ++i) built.data[sizefield + i] = uint8_t((size + 18) >> (8 * i));  // 10 past the trailer
    REQUIRE(Readimage(fixture, Withtrailer(built)) == 0);
    CHECK(Logged("  Warning, debug data subsection 0 (type 130) is too long"));
    CHECK(Name(kBase + NAME_MODULE, NAMETYPE_DEBUGSTRING) == "prog");
  }
  SUBCASE("unknown subsections and symbols are logged") {
    data.add(0x0199, Bytes().u32(0));
    data.add(0x0125, Symbols({Record(0x0777, Bytes().u32(0))}));
    REQUIRE(Readimage(fixture, Withtrailer(data.build())) == 0);
    CHECK(Logged("Unknown debug data subsection type 199"));
    CHECK(Logged("Unrecognized AlignSym 0x0777 (size 8)"));
  }
  SUBCASE("a kind that only the other symbol subsection reads is logged whatever its size, and not read") {
    data.add(0x0125, Symbols({Record(0x0210, 8, {{4, 0x100}})}));  // the main program, shorter than the global kind
    data.add(0x0129, Globalsymbols({Data(0x0201, 0x10, 2, 0x74, NAME_COUNT)}));
    REQUIRE(Readimage(fixture, Withtrailer(data.build())) == 0);
    CHECK(Logged("Unrecognized AlignSym 0x0210 (size 8)"));
    CHECK(Logged("Unrecognized GlobalSym 0x0201 (size 20)"));
    CHECK(fixture.module->debugvariablecount == 0);
    CHECK(fixture.module->mainprogram == 0);
  }
}
