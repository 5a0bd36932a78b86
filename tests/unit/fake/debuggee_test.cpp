// The stand-in debuggee serves what tests lay down, and refuses what a real process would.
#include "tests/fake/debuggee.h"

#include "analysis/names/nametable.h"
#include "engine/session/session.h"
#include "karveth/names.h"
#include "tests/fake/peimage.h"
#include "tests/unit/check.h"

TEST_CASE("the fake debuggee reads laid-down pages and refuses others") {
  Fakereset();
  const uint8_t code[] = {0x55, 0x8B, 0xEC, 0xC3};
  Memoryblock* block = Fakememory(0x401FFE, code);
  CHECK(block->base == 0x401000);
  CHECK(block->size == 0x2000);
  CHECK(Findmemory(0x402FFF) == block);
  CHECK(Findmemory(0x403000) == nullptr);

  uint8_t buffer[16] = {};
  CHECK(Readmemory(buffer, 0x401FFE, 4, MEMMODE_SILENT) == 4);
  CHECK(buffer[3] == 0xC3);
  CHECK(Readmemory(buffer, 0x402FFE, 4, MEMMODE_SILENT) == 0);  // runs into an absent page
  CHECK(Readmemory(buffer, 0xFFFFFFFE, 4, MEMMODE_SILENT) == 0);
  CHECK(Readcommand(0x402FFC, buffer) == 4);  // up to the end of what is readable

  const uint8_t copy[4] = {1, 2, 3, 4};
  Havecopyofmemory(copy, 0x500000, 4);
  const int before = Fakereadcount();
  CHECK(Readmemory(buffer, 0x500001, 3, MEMMODE_USER) == 3);
  CHECK(buffer[0] == 2);
  CHECK(Fakereadcount() == before);
  CHECK(Readmemory(buffer, 0x500001, 4, MEMMODE_USER) == 0);  // one byte past the copy goes to the debuggee
  Havecopyofmemory(nullptr, 0, 0);
}

TEST_CASE("the fake debuggee maps a PE image as the loader would") {
  Fakereset();
  Peimagespec spec;
  spec.sections.push_back({".text", 0, 0x60000020, {0x90, 0xC3}});
  spec.sections.push_back({".data", 0, 0xC0000040, {1, 2, 3, 4}});
  spec.baseofdata = 0x2000;
  const std::vector<uint8_t> image = Buildpeimage(spec);
  Module* module = Fakeimage(image, 0x10000000, "C:\\dlls\\sample.dll");
  REQUIRE(module != nullptr);
  CHECK(Findmodule(0x10001001) == module);
  CHECK(std::string_view(module->shortname, 6) == "SAMPLE");
  CHECK(module->codebase == 0x10001000);
  CHECK(module->entry == 0x10001000);
  CHECK(module->sectioncount == 2);
  uint8_t bytes[4] = {};
  CHECK(Readmemory(bytes, 0x10002000, 4, 0) == 4);
  CHECK(bytes[3] == 4);
  CHECK(Readmemory(bytes, 0x10000000, 2, 0) == 2);
  CHECK(bytes[0] == 'M');

  Thread* thread = Fakethread(0x120);
  CHECK(Findthread(0x120) == thread);
  CHECK(gMainthreadid == 0x120);
}

TEST_CASE("the fake debuggee can enter an image's exports and imports in the name table") {
  Fakereset();
  REQUIRE(Createnametable() == 0);
  Peimagespec spec;
  spec.sections.push_back({".text", 0, 0x60000020, std::vector<uint8_t>(0x20, 0x90)});
  spec.exports = {{"Tick", 0x1010, ""}};
  spec.imports = {{"KERNEL32.dll", {"ExitProcess"}}};
  REQUIRE(Fakeimage(Buildpeimage(spec), 0x10000000, "C:\\dlls\\sample.dll", true) != nullptr);
  char name[TEXTLEN];
  CHECK(Findname(0x10001010, NAMETYPE_EXPORT, name) > 0);
  CHECK(std::string_view(name) == "Tick");
  CHECK(Findname(0x10001000, NAMETYPE_EXPORT, name) > 0);
  CHECK(std::string_view(name) == "<ModuleEntryPoint>");
  Fakereset();
}
