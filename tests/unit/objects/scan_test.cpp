#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "analysis/names/nametable.h"
#include "analysis/objects/filerows.h"
#include "analysis/objects/matching.h"
#include "analysis/objects/objects.h"
#include "analysis/objects/readers.h"
#include "base/file.h"
#include "engine/session/session.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "tests/fake/debuggee.h"
#include "tests/fake/objectshost.h"
#include "tests/fake/ui.h"
#include "tests/unit/check.h"
#include "tests/unit/scratchfolder.h"

namespace {

std::string Scanfile(const char* name) { return std::string(KARVETH_SCANFILES) + "/" + name; }

// A debuggee that runs objects.exe, linked from scanme.asm, a session's module table and fresh names.
struct Scansession {
  Module* module = nullptr;
  Scansession() {
    Fakereset();
    Resetfakeui();
    gFakeobjectshost = {};
    REQUIRE(Createnametable() == 0);
    REQUIRE(Createsorteddata(&gModules, "Modules", sizeof(Module), 4, nullptr, nullptr) == 0);
    const Bytebuffer image = Readwholefile(Scanfile("objects.exe").c_str());
    REQUIRE(image);
    module = Fakeimage(image.span(), 0, "C:\\test\\objects.exe");
    REQUIRE(module != nullptr);
  }
  ~Scansession() {
    Fakereset();
    Destroysorteddata(&gModules);
    Destroynametable();
  }
};

std::string Name(uint32_t address, int type) {
  char text[TEXTLEN];
  Findname(address, type, text);
  return text;
}

// The address of the first library name with this text in the module's code, 0 when none.
uint32_t Named(const Module& module, const std::string& text) {
  for (uint32_t address = module.codebase; address < module.codebase + module.codesize; ++address)
    if (Name(address, NAMETYPE_LIBRARY) == text) return address;
  return 0;
}

bool Logged(const std::string& part) {
  return std::ranges::any_of(gFakeui.log, [&](const Fakelogline& line) { return line.text.find(part) != std::string::npos; });
}

// OMF records for damaged and made-up modules.
struct Omfwriter {
  std::vector<uint8_t> bytes;
  Omfwriter& record(uint8_t type, std::vector<uint8_t> contents) {
    const size_t length = contents.size() + 1;
    bytes.push_back(type);
    bytes.push_back(static_cast<uint8_t>(length));
    bytes.push_back(static_cast<uint8_t>(length >> 8));
    bytes.insert(bytes.end(), contents.begin(), contents.end());
    uint8_t sum = 0;
    for (size_t i = bytes.size() - length - 2; i < bytes.size(); ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    bytes.push_back(static_cast<uint8_t>(-sum));
    return *this;
  }
  static std::vector<uint8_t> counted(const std::string& text) {
    std::vector<uint8_t> out{static_cast<uint8_t>(text.size())};
    out.insert(out.end(), text.begin(), text.end());
    return out;
  }
};

std::vector<uint8_t> operator+(std::vector<uint8_t> left, const std::vector<uint8_t>& right) {
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

// An OMF library of the modules, each starting on a page.
std::vector<uint8_t> Omflibrary(const std::vector<std::vector<uint8_t>>& modules, uint32_t pagesize) {
  std::vector<uint8_t> library(pagesize, 0);
  library[0] = 0xF0;
  library[1] = static_cast<uint8_t>(pagesize - 3);
  library[2] = static_cast<uint8_t>((pagesize - 3) >> 8);
  for (const auto& module : modules) {
    library.insert(library.end(), module.begin(), module.end());
    library.resize((library.size() + pagesize - 1) / pagesize * pagesize, 0);
  }
  Omfwriter end;
  end.record(0xF1, {});
  return library + end.bytes;
}

std::vector<uint8_t> Readbytes(const std::string& path) {
  const Bytebuffer file = Readwholefile(path.c_str());
  REQUIRE(file);
  return {file.begin(), file.end()};
}

// Writes the bytes into the scratch folder and scans them against the module.
int Scanbytes(Scratchfolder& folder, const std::vector<uint8_t>& bytes, Module* module, char* message) {
  const std::string path = folder / "scan.obj";
  REQUIRE(Writewholefile(path.c_str(), {bytes.data(), bytes.size()}));
  return Scanobjectfile(path.c_str(), module, message);
}

}  // namespace

TEST_CASE("An object scan names the library code that the program holds once, and its callee") {
  // OMF names only the first public of a record, and follows a self-relative fixup only when its frame is the
  // target's, which nasm does not write.
  struct Case {
    std::string file;
    const char* comment;
    bool allnamed;
  };
  const Case cases[] = {
      {"scanme.obj", "Object module 'scanme.asm'", false},
      {"scanme.o", "Source file scanme.asm", true},
      {"scanme.a", "Source file scanme.asm", true},  // GNU ar writes one linker member only
  };
  for (const Case& item : cases) {
    CAPTURE(item.file);
    Scansession session;
    char message[TEXTLEN];
    CHECK(Scanobjectfile(Scanfile(item.file.c_str()).c_str(), session.module, message) == 0);
    CHECK(message == "Found 1 matching segment"s);
    CHECK(gFakeui.log.back().text == "  Found 1 matching segment");
    const uint32_t scaled = Named(*session.module, "_Scaled");
    REQUIRE(scaled != 0);
    CHECK(Name(scaled, NAMETYPE_LIBCOMMENT) == item.comment);
    if (item.allnamed) {
      CHECK(Named(*session.module, "_Scaledtwice") > scaled);
      // The callee is main.asm's own code, found through the call's fixup.
      const uint32_t callee = Named(*session.module, "_Callee");
      CHECK(callee != 0);
      CHECK(callee < scaled);
    }
    CHECK(gFakeobjectshost.announcements == 1);
  }
}

TEST_CASE("Code linked in twice is not named, and its places are logged") {
  // nasm gives its COFF functions no function type, so the header names the source file only.
  const std::pair<std::string, std::string> cases[] = {
      {"scanme.obj", "Possible locations of object module 'scanme.asm':"},
      {"scanme.o", "Possible locations of module 'scanme.asm':"},
  };
  for (const auto& [file, header] : cases) {
    CAPTURE(file);
    Scansession session;
    // A second program image laid right after the first gives a module whose code holds the library code twice.
    std::vector<uint8_t> code(session.module->codesize);
    REQUIRE(Readmemory(code.data(), session.module->codebase, session.module->codesize, MEMMODE_USER) == code.size());
    Module twice = *session.module;
    twice.codebase = 0x500000;
    twice.codesize = static_cast<uint32_t>(code.size() * 2);
    Fakememory(twice.codebase, {code.data(), code.size()});
    Fakememory(twice.codebase + static_cast<uint32_t>(code.size()), {code.data(), code.size()});
    char message[TEXTLEN];
    CHECK(Scanobjectfile(Scanfile(file.c_str()).c_str(), &twice, message) == 1);
    CHECK(message == "No matches"s);
    CHECK(Named(twice, "_Scaled") == 0);
    CHECK(Logged(header));
    const auto places = std::ranges::count_if(gFakeui.log, [](const Fakelogline& line) {
      return line.text.size() == 10 && line.text.starts_with("  00");
    });
    CHECK(places == 2);
  }
}

TEST_CASE("An import library names its ordinals in one slot per DLL") {
  Scansession session;
  char message[TEXTLEN];
  CHECK(Scanimportlibrary(Scanfile("ord.lib").c_str(), message, 1) == 0);
  CHECK(message == "Resolved 1 ordinal"s);
  CHECK(Name(NAMEIMPLIB_STRIDE, NAMETYPE_IMPLIBDLL) == "ORD.dll");
  CHECK(Name(NAMEIMPLIB_STRIDE + 5, NAMETYPE_IMPLIBORDINAL) == "_Foo");
  // Read again, the library reuses its DLL's slot.
  CHECK(Scanimportlibrary(Scanfile("ord.lib").c_str(), message, 0) == 0);
  CHECK(Name(2 * NAMEIMPLIB_STRIDE, NAMETYPE_IMPLIBDLL).empty());
  // An object library names no ordinals.
  CHECK(Scanimportlibrary(Scanfile("scanme.a").c_str(), message, 1) == 1);
  CHECK(message == "No ordinals"s);
}

TEST_CASE("An OMF library is read module by module, from page to page, and stops when interrupted") {
  Scratchfolder folder;
  const std::vector<uint8_t> object = Readbytes(Scanfile("scanme.obj"));
  const std::vector<uint8_t> library = Omflibrary({object, object}, 512);
  {
    Scansession session;
    char message[TEXTLEN];
    CHECK(Scanbytes(folder, library, session.module, message) == 0);
    CHECK(message == "Found 2 matching segments"s);
  }
  {
    Scansession session;
    gFakeobjectshost.interruptafter = 0;
    char message[TEXTLEN];
    CHECK(Scanbytes(folder, library, session.module, message) == -1);
    CHECK(message == "Scan interrupted"s);
    CHECK(Named(*session.module, "_Scaled") != 0);  // the first module was named before
  }
}

TEST_CASE("OMF records that the scanner refuses or passes over") {
  Scratchfolder folder;
  const auto header = Omfwriter::counted("made.asm");
  const std::vector<uint8_t> lnames = Omfwriter::counted("") + Omfwriter::counted("_TEXT") +
                                      Omfwriter::counted("CODE") + Omfwriter::counted("DATA");
  // A 32-bit, paragraph-aligned code segment of 32 bytes, and the same as data.
  const std::vector<uint8_t> codesegment{0x69, 32, 0, 0, 0, 2, 3, 1};
  const std::vector<uint8_t> datasegment{0x69, 32, 0, 0, 0, 2, 4, 1};
  std::vector<uint8_t> code(32);
  for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint8_t>(0x40 + i);

  auto module = [&](const std::vector<uint8_t>& segdef, uint8_t extratype, std::vector<uint8_t> extra) {
    Omfwriter writer;
    writer.record(0x80, header).record(0x96, lnames).record(0x99, segdef);
    // Three publics in one record: only the first counts.
    writer.record(0x91, std::vector<uint8_t>{0, 1} + Omfwriter::counted("First") + std::vector<uint8_t>{0, 0, 0, 0} +
                            Omfwriter::counted("Second") + std::vector<uint8_t>{4, 0, 0, 0} +
                            Omfwriter::counted("Third") + std::vector<uint8_t>{8, 0, 0, 0});
    if (extratype) writer.record(extratype, std::move(extra));
    writer.record(0xA1, std::vector<uint8_t>{1, 0, 0, 0, 0} + code);
    writer.record(0x8B, {0});
    return writer.bytes;
  };
  Scansession session;
  Module target = *session.module;
  target.codebase = 0x600000;
  target.codesize = 0x100;
  std::vector<uint8_t> memory(0x100, 0xCC);
  std::copy(code.begin(), code.end(), memory.begin() + 0x40);
  Fakememory(target.codebase, {memory.data(), memory.size()});

  char message[TEXTLEN];
  CHECK(Scanbytes(folder, module(codesegment, 0, {}), &target, message) == 0);
  CHECK(Name(0x600040, NAMETYPE_LIBRARY) == "First");
  CHECK(Name(0x600044, NAMETYPE_LIBRARY).empty());
  CHECK(Name(0x600040, NAMETYPE_LIBCOMMENT) == "Object module 'made.asm'");

  struct Refusal {
    std::vector<uint8_t> bytes;
    int result;
    const char* text;
  };
  std::vector<uint8_t> truncated = module(codesegment, 0, {});
  truncated.resize(truncated.size() - 6);
  std::vector<uint8_t> sixteenbit = codesegment;
  sixteenbit[0] = 0x68;
  const Refusal refusals[] = {
      {module(datasegment, 0, {}), 1, "No matches"},
      {module(sixteenbit, 0, {}), -1, "File contains 16-bit segments"},
      {module(codesegment, 0xC2, {0, 0, 0}), -1, "Unknown record type C2"},
      {truncated, -1, "Unrecognized library format"},
      {{0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -1, "Unrecognized library format"},
  };
  for (const Refusal& refusal : refusals) {
    CAPTURE(refusal.text);
    CHECK(Scanbytes(folder, refusal.bytes, &target, message) == refusal.result);
    CHECK(message == std::string(refusal.text));
  }

  // A communal defined after the external-name table is full gets no segment of its own: the segment would be
  // named after the last external.
  std::vector<uint8_t> externals;
  for (int k = 0; k < 2048; ++k)
    externals = externals + Omfwriter::counted("E" + std::to_string(k)) + std::vector<uint8_t>{0};
  Omfwriter communal;
  communal.record(0x80, header).record(0x8C, externals);
  communal.record(0xB0, Omfwriter::counted("_Member") + std::vector<uint8_t>{0, 0x62, 32});
  communal.record(0xA1, std::vector<uint8_t>{0xC8, 0x00, 0, 0, 0, 0} + code);  // the segment 0x4000 + 2048
  communal.record(0x8B, {0});
  Deletenamerange(target.codebase, target.codebase + target.codesize, NAMETYPE_ANY);
  CHECK(Scanbytes(folder, communal.bytes, &target, message) == 1);
  CHECK(message == "No matches"s);
  CHECK(Name(0x600040, NAMETYPE_LIBRARY).empty());

  CHECK(Scanobjectfile((folder / "absent.obj").c_str(), &target, message) == -1);
  CHECK(message == "Unable to open object file"s);
  CHECK(Scanobjectfile(nullptr, &target, message) == -1);
  CHECK(message == "Internal error: bad parameters"s);
}

TEST_CASE("Findmaskedpattern finds the first aligned place where the known bytes agree") {
  const uint8_t block[] = {1, 2, 3, 9, 1, 2, 3, 4, 1, 2, 3, 4};
  const uint8_t pattern[] = {1, 2, 3, 4};
  const uint8_t all[] = {0xFF, 0xFF, 0xFF, 0xFF};
  const uint8_t lastunknown[] = {0xFF, 0xFF, 0xFF, 0};
  CHECK(Findmaskedpattern(block, sizeof block, pattern, all, 4, 1) == 4);
  CHECK(Findmaskedpattern(block, sizeof block, pattern, lastunknown, 4, 0) == 0);
  CHECK(Findmaskedpattern(block, sizeof block, pattern, all, 4, 8) == 8);
  CHECK(Findmaskedpattern(block, sizeof block, pattern, all, 4, 3) == -1);
  CHECK(Findmaskedpattern(block, 3, pattern, all, 4, 1) == -1);
  CHECK(Findmaskedpattern(nullptr, sizeof block, pattern, all, 4, 1) == -1);
  CHECK(Findmaskedpattern(block, sizeof block, pattern, all, 0, 1) == -1);

  // The search through the longest known run finds what a plain walk finds.
  std::mt19937 random(7);
  std::vector<uint8_t> big(4096);
  for (uint8_t& byte : big) byte = static_cast<uint8_t>(random() % 4);
  for (int round = 0; round < 200; ++round) {
    const uint32_t length = 5 + random() % 12;
    const uint32_t from = random() % (big.size() - length);
    std::vector<uint8_t> mask(length, 0xFF);
    for (uint8_t& byte : mask)
      if (random() % 4 == 0) byte = 0;
    const uint32_t step = 1 + random() % 4;
    int expected = -1;
    for (uint32_t offset = 0; offset + length <= big.size() && expected < 0; offset += step) {
      bool fits = true;
      for (uint32_t i = 0; i < length; ++i) fits &= ((big[from + i] ^ big[offset + i]) & mask[i]) == 0;
      if (fits) expected = static_cast<int>(offset);
    }
    CHECK(Findmaskedpattern(big.data(), static_cast<uint32_t>(big.size()), big.data() + from, mask.data(), length,
                            step) == expected);
  }
}

TEST_CASE("An object-file setting gives its groups and path, and a file's groups read as digits") {
  struct Case {
    const char* value;
    bool taken;
    uint32_t groups;
    const char* path;
  };
  const Case cases[] = {
      {"5,C:\\lib\\a.obj", true, 0x5, "C:\\lib\\a.obj"},
      {"12,b.lib", true, 0xC, "b.lib"},
      {"123,c.lib", false, 0, ""},
      {"x,c.lib", false, 0, ""},
      {"3,", false, 0, ""},
      {"", false, 0, ""},
  };
  for (const Case& item : cases) {
    CAPTURE(item.value);
    const std::optional<Objectsetting> setting = Parseobjectsetting(item.value);
    REQUIRE(setting.has_value() == item.taken);
    if (!setting) continue;
    CHECK(setting->groups == item.groups);
    CHECK(setting->path == item.path);
  }
  char text[TEXTLEN];
  CHECK(Formatgroups(0x5, text) == 3);
  CHECK(text == "1,3"s);
  CHECK(Formatgroups(0, text) == 0);
}
