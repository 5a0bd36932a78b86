// Reading PE files: what a sound image yields, and what malformed ones may not do.
#include "engine/modules/pefile.h"

#include <algorithm>
#include <cstring>

#include "base/path.h"
#include "tests/fake/debuggee.h"
#include "tests/fake/peimage.h"
#include "tests/unit/check.h"

namespace {

constexpr uint32_t kBase = 0x10000000;

struct Readimage {
  Module module{};
  Peresult result;
  int state = -1;

  explicit Readimage(std::vector<uint8_t> file, Peoptions options = {}, Pelookups lookups = {},
                     std::string_view path = "C:\\test\\sample.dll") {
    Fakereset();
    Fakeimage(file, kBase, path);
    module.base = kBase;
    module.size = Findmodule(kBase) ? Findmodule(kBase)->size : 0x10000;
    Copytext(module.path, path);
    const std::string_view stem = Stemof(path);
    std::memcpy(module.shortname, stem.data(), std::min<size_t>(stem.size(), 8));
    state = Readpefile(module, file, options, lookups, result);
  }
  ~Readimage() { Freepefacts(module); }

  std::string nameat(uint32_t address) const {
    for (const Pename& name : result.names)
      if (name.address == address) return std::string(name.text.view());
    return "";
  }
  bool noticed(std::string_view text) const {
    return std::ranges::any_of(result.notices, [&](const Penotice& notice) { return notice.text.view() == text; });
  }
};

Peimagespec Samplespec() {
  Peimagespec spec;
  spec.imagebase = kBase;
  spec.characteristics = 0x2102;
  spec.sections.push_back({".text", 0, 0x60000020, std::vector<uint8_t>(0x30, 0x90)});
  spec.sections.push_back({".data", 0, 0xC0000040, {1, 2, 3, 4}});
  spec.baseofdata = 0x2000;
  spec.dllname = "SAMPLE.DLL";
  spec.ordinalbase = 10;
  spec.exports = {{"Tick", 0x1010, ""}, {"", 0x1020, ""}, {"Sleep", 0, "KERNEL32.Sleep"}};
  spec.imports = {{"KERNEL32.dll", {"ExitProcess", "#12"}}};
  spec.relocations = {0x1008, 0x1004};
  return spec;
}

}  // namespace

TEST_CASE("a sound image gives its code, entry, exports, imports and fixups") {
  const Readimage read(Buildpeimage(Samplespec()));
  REQUIRE(read.state == PEREAD_OK);
  const Module& module = read.module;
  CHECK(module.codebase == kBase + 0x1000);
  CHECK(module.codesize == 0x1000);
  CHECK(module.entry == kBase + 0x1000);
  CHECK(module.database == kBase + 0x2000);
  CHECK(module.sectioncount == 5);
  CHECK(module.exportdirectory != 0);

  CHECK(read.nameat(kBase + 0x1000) == "<ModuleEntryPoint>");
  CHECK(read.nameat(kBase + 0x1010) == "Tick");
  CHECK(read.nameat(kBase + 0x1020) == "#11");  // ordinal base 10, index 1
  CHECK(std::ranges::none_of(read.result.names, [](const Pename& name) { return name.text.view() == "Sleep"; }));

  // The names go to the slots of the import address table.
  const uint32_t slots = module.importdirectory - module.base + 40 + 12;
  CHECK(read.nameat(kBase + slots) == "KERNEL32.ExitProcess");
  CHECK(read.nameat(kBase + slots + 4) == "KERNEL32.#12");

  REQUIRE(module.fixupcount == 2);
  CHECK(module.fixups[0].address == kBase + 0x1004);
  CHECK(module.fixups[1].address == kBase + 0x1008);
  CHECK(module.fixups[2].address == 0);
  CHECK(read.result.fixupaddress == kBase + 0x1004);
  CHECK(read.result.fixupvalue == 0x90909090);
}

TEST_CASE("ordinal names come from import libraries and from the exporting module") {
  Peimagespec spec = Samplespec();
  spec.imports = {{"OTHER.dll", {"#12", "#13"}}};
  Pelookups lookups;
  lookups.implibdll = [](uint32_t library) {
    return Text(library == 1 ? "sample.dll" : library == 2 ? "other.dll" : "");
  };
  lookups.implibordinal = [](uint32_t library, uint32_t ordinal) {
    return Text(library == 1 && ordinal == 11 ? "Named" : library == 2 && ordinal == 12 ? "Twelve" : "");
  };
  Module other{};
  other.base = 0x20000000;
  other.size = 0x1000;
  lookups.modulebyname = [&](std::string_view name) { return Equalnocase(name, "OTHER") ? &other : nullptr; };
  lookups.exportname = [](uint32_t) { return Text("Thirteen"); };

  for (const bool keep : {false, true}) {
    CAPTURE(keep);
    Peoptions options;
    options.keepordinal = keep;
    Readimage read(Buildpeimage(spec), options, lookups);
    REQUIRE(read.state == PEREAD_OK);
    CHECK(read.nameat(kBase + 0x1020) == (keep ? "#11_Named" : "Named"));
    const uint32_t slots = read.module.importdirectory - kBase + 40 + 12;
    CHECK(read.nameat(kBase + slots) == (keep ? "OTHER.#12_Twelve" : "OTHER.Twelve"));
    // The slot still holds the lookup entry, which lies outside OTHER, so no export name applies.
    CHECK(read.nameat(kBase + slots + 4) == "OTHER.#13");
    // Once the loader bound the slot into OTHER, the exported name there is taken.
    const uint32_t bound = other.base + 0x10;
    CHECK(Writememory(&bound, kBase + slots + 4, 4, 0) == 4);
    Module again = read.module;
    again.sections = nullptr;
    again.fixups = nullptr;
    Peresult result;
    CHECK(Readpefile(again, Buildpeimage(spec), options, lookups, result) == PEREAD_OK);
    const auto named =
        std::ranges::find_if(result.names, [&](const Pename& name) { return name.address == kBase + slots + 4; });
    REQUIRE(named != result.names.end());
    CHECK(named->text.view() == (keep ? "OTHER.#13_Thirteen" : "OTHER.Thirteen"));
    Freepefacts(again);
  }
}

TEST_CASE("headers that are not a 32-bit executable are refused") {
  struct Case {
    const char* what;
    size_t offset;
    std::vector<uint8_t> bytes;
    int state;
  };
  const Case cases[] = {
      {"no MZ", 0, {'Z', 'M'}, PEREAD_BADFORMAT},
      {"PE offset past the end", 0x3C, {0, 0, 0, 1}, PEREAD_UNREADABLE},
      {"no PE signature", 0x80, {'P', 'F'}, PEREAD_BADFORMAT},
      {"64-bit machine", 0x84, {0x64, 0x86}, PEREAD_BADFORMAT},
      {"not executable", 0x96, {0x00, 0x01}, PEREAD_BADFORMAT},
      {"PE32+ optional header", 0x98, {0x0B, 0x02}, PEREAD_BADFORMAT},
      {"directory count that does not fit", 0x98 + 92, {15}, PEREAD_BADFORMAT},
  };
  for (const Case& test : cases) {
    CAPTURE(test.what);
    std::vector<uint8_t> file = Buildpeimage(Samplespec());
    std::copy(test.bytes.begin(), test.bytes.end(), file.begin() + test.offset);
    const Readimage read(file);
    CHECK(read.state == test.state);
    CHECK(read.module.sections == nullptr);
    CHECK(read.module.fixups == nullptr);
  }
  std::vector<uint8_t> truncated = Buildpeimage(Samplespec());
  truncated.resize(0x90);
  CHECK(Readimage(truncated).state == PEREAD_UNREADABLE);
}

TEST_CASE("malformed directories fail or are noted without reading past their buffers") {
  SUBCASE("a relocation block longer than the bytes that remain") {
    Peimagespec spec = Samplespec();
    std::vector<uint8_t> file = Buildpeimage(spec);
    Readimage sound(file);
    const uint32_t relocations = sound.module.relocdirectory - kBase;
    const Sectionheader& holder = sound.module.sections[4];
    const size_t block = holder.pointertorawdata + (relocations - holder.virtualaddress);
    Store<uint32_t>(&file[block + 4], 0x7FF0);  // the directory holds 12 bytes
    const Readimage read(file);
    CHECK(read.state == PEREAD_BADFORMAT);
  }
  SUBCASE("export tables whose sizes wrap around") {
    std::vector<uint8_t> file = Buildpeimage(Samplespec());
    Readimage sound(file);
    const uint32_t directory = sound.module.exportdirectory;
    const uint32_t huge = 0x40000001;  // times 4 wraps to 4 in 32 bits
    CHECK(Writememory(&huge, directory + 20, 4, 0) == 4);
    Module module = sound.module;
    module.sections = nullptr;
    module.fixups = nullptr;
    Peresult result;
    CHECK(Readpefile(module, file, {}, {}, result) == PEREAD_OK);
    CHECK(std::ranges::any_of(result.notices, [](const Penotice& notice) {
      return notice.text.view() == "  Invalid or compressed Image Export Directory";
    }));
    CHECK(std::ranges::none_of(result.names, [](const Pename& name) { return name.text.view() == "Tick"; }));
    Freepefacts(module);
  }
  SUBCASE("an export name outside its directory fails the reading, but every import is still named") {
    std::vector<uint8_t> file = Buildpeimage(Samplespec());
    Readimage sound(file);
    const uint32_t directory = sound.module.exportdirectory;
    uint32_t names = 0;
    REQUIRE(Readmemory(&names, directory + 32, 4, 0) == 4);
    const uint32_t outside[] = {0x10, 0x10};  // in the header, far from the directory
    REQUIRE(Writememory(outside, kBase + names, sizeof outside, 0) == sizeof outside);
    Module module = sound.module;
    module.sections = nullptr;
    module.fixups = nullptr;
    module.importdirectory = 0;
    Peresult result;
    CHECK(Readpefile(module, file, {}, {}, result) == PEREAD_BADFORMAT);
    const uint32_t slots = sound.module.importdirectory + 40 + 12;
    const auto named = [&](uint32_t address, std::string_view text) {
      return std::ranges::any_of(result.names,
                                 [&](const Pename& name) { return name.address == address && name.text.view() == text; });
    };
    CHECK(named(slots, "KERNEL32.ExitProcess"));
    CHECK(named(slots + 4, "KERNEL32.#12"));
    Freepefacts(module);
  }
  SUBCASE("an import from a DLL with a name longer than any text") {
    Peimagespec spec = Samplespec();
    spec.imports = {{std::string(600, 'D'), {std::string(400, 'F')}}};
    const Readimage read(Buildpeimage(spec));
    REQUIRE(read.state == PEREAD_OK);
    const auto imported =
        std::ranges::find_if(read.result.names, [](const Pename& name) { return name.kind == Penamekind::imported; });
    REQUIRE(imported != read.result.names.end());
    CHECK(imported->text.length() == TEXTLEN - 1);
  }
}

TEST_CASE("code ranges that the header leaves open are taken from the sections") {
  SUBCASE("no code in the header") {
    Peimagespec spec = Samplespec();
    spec.baseofcode = 0;  // the builder then uses the first section; make it 0 by hand below
    std::vector<uint8_t> file = Buildpeimage(spec);
    Store<uint32_t>(&file[0x98 + 4], 0);   // SizeOfCode
    Store<uint32_t>(&file[0x98 + 20], 0);  // BaseOfCode
    const Readimage read(file);
    REQUIRE(read.state == PEREAD_OK);
    CHECK(read.module.codebase == kBase + 0x1000);
    CHECK(read.module.codesize == 0x1000);
    CHECK(read.noticed("  Code size in header is 0, assuming code in section '.text'"));
  }
  SUBCASE("a code section larger than the header says") {
    Peimagespec spec = Samplespec();
    spec.sections[0].virtualsize = 0x2800;
    spec.sizeofcode = 0x30;
    const Readimage read(Buildpeimage(spec));
    CHECK(read.module.codesize == 0x2800);
    CHECK(read.noticed("  Code size in header is 00000030, extending to size of section '.text'"));
  }
  SUBCASE("a packed file with its entry above the code") {
    Peimagespec spec = Samplespec();
    spec.entry = 0x2000;
    std::vector<uint8_t> file = Buildpeimage(spec);
    Readimage sound(file);
    const uint32_t relocations = sound.module.relocdirectory - kBase;
    const Sectionheader& holder = sound.module.sections[4];
    const size_t block = holder.pointertorawdata + (relocations - holder.virtualaddress);
    Store<uint16_t>(&file[block + 8], 0xA004);  // a 64-bit fixup
    Peoptions options;
    options.sfxincludeextractor = true;
    const Readimage read(file, options);
    REQUIRE(read.state == PEREAD_OK);
    CHECK(read.noticed("  Fixup table is packed or corrupted"));
    CHECK(read.module.fixups == nullptr);
    CHECK(read.result.fixupaddress == 0);
    CHECK(read.result.entryalert);
    CHECK(read.module.sfxsection == kBase + 0x2000);
    CHECK(read.module.codesize == 0x1004);
    CHECK(read.module.headercodesize == 0x1000);
  }
}
