// Placing addresses in modules: fixups, file offsets, range names and unique short names.
#include <cstring>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "engine/modules/modules.h"
#include "engine/session/session.h"
#include "karveth/session.h"
#include "tests/fake/debuggee.h"
#include "tests/fake/samplemodule.h"
#include "tests/unit/check.h"

TEST_CASE("addresses are placed in a module's fixups, file and sections") {
  Fakereset();
  Samplemoduleparts parts;
  const Fixup* fixups = parts.fixups;
  Module* module = Fakemodule(Samplemodule(parts));

  CHECK(Findfixup(nullptr, 0x401012) == &fixups[0]);  // inside the first
  CHECK(Findfixup(module, 0x401015) == &fixups[1]);   // between: the higher one
  CHECK(Findfixup(module, 0x401000) == &fixups[0]);
  CHECK(Findfixup(module, 0x401024) == nullptr);      // above the last
  CHECK(Findfixup(nullptr, 0x500000) == nullptr);

  CHECK(Findfileoffset(nullptr, 0x400010) == 0x10);   // in the headers
  CHECK(Findfileoffset(module, 0x401234) == 0x634);
  CHECK(Findfileoffset(module, 0x402300) == 0);       // past the section's file bytes
  CHECK(Findfileoffset(module, 0x600000) == 0);

  struct Case {
    uint32_t address, size;
    const char* text;
  };
  const Case cases[] = {
      {0, 0xFFFFFFFF, "whole memory"},   {0x401000, 0, "empty range"},   {0x400000, 0x3000, "COUNTER"},
      {0x401000, 4, "COUNTER:.text"},    {0x402000, 0x1000, "COUNTER:.data"}, {0x401004, 4, "00401004..00401007"},
      {0x700000, 0x10, "00700000..0070000F"},
  };
  for (const Case& test : cases) {
    CAPTURE(test.text);
    char text[TEXTLEN];
    CHECK(Decoderange(test.address, test.size, text) == static_cast<int>(std::strlen(test.text)));
    CHECK(std::string_view(text) == test.text);
  }
  CHECK(Decoderange(0, 0, nullptr) == 0);

  uint8_t analysis[0x800] = {};
  module->codebase = 0x401000;
  module->codesize = 0x800;
  uint32_t left = 1;
  CHECK(Finddecode(0x401000, &left) == nullptr);
  CHECK(left == 0);
  module->analysismap = analysis;
  CHECK(Finddecode(0x401100, &left) == analysis + 0x100);
  CHECK(left == 0x700);
  CHECK(Finddecode(0x401800, &left) == nullptr);
}

TEST_CASE("short names are made unique among modules at other bases") {
  REQUIRE(Createsorteddata(&gModules, "Table of modules", sizeof(Module), 16, Comparemodules, nullptr) == 0);
  const auto add = [](uint32_t base, const char* name) {
    const Module module = Modulerecord(base, 0x1000, name);
    REQUIRE(Addsorteddata(&gModules, &module) != nullptr);
  };
  add(0x10000000, "ABC");
  add(0x20000000, "KERNEL32");
  struct Case {
    const char* name;
    uint32_t base;
    const char* unique;
  };
  const Case cases[] = {
      {"ABC", 0x30000000, "ABC_1"},  {"abc", 0x10000000, "abc"},     {"KERNEL32", 0x30000000, "KERNEL_1"},
      {"my.dll x", 0x30000000, "my_dll_x"},
  };
  for (const Case& test : cases) {
    char name[16] = {};
    std::strcpy(name, test.name);
    Makeuniquemodulename(name, test.base);
    CHECK(std::string_view(name) == test.unique);
  }
  add(0x30000000, "ABC_1");
  for (int i = 2; i <= 9; ++i) add(0x30000000 + i * 0x10000, Formatted("ABC_%d", i).c_str());
  char name[16] = "ABC";
  Makeuniquemodulename(name, 0x50000000);
  CHECK(std::string_view(name) == "ABC_A");
  Destroysorteddata(&gModules);
}

TEST_CASE("system DLLs are known by their folder, and the platform's built-in DLLs by their DOS stub") {
  CHECK(Issystempath("C:\\windows\\system32\\USER32.dll", "C:\\Windows\\System32\\", ""));
  CHECK(Issystempath("C:\\windows\\syswow64\\ntdll.dll", "C:\\windows\\system32\\", "C:\\Windows\\SysWOW64\\"));
  CHECK_FALSE(Issystempath("C:\\apps\\tool.dll", "C:\\windows\\system32\\", ""));

  std::vector<uint8_t> file(0x200, 0);
  const std::string_view stub = "Wine builtin DLL";
  std::memcpy(file.data() + 0x40, stub.data(), stub.size());
  CHECK(Isplatformbuiltin(file));
  file[0x40] = 'w';
  CHECK_FALSE(Isplatformbuiltin(file));
  CHECK_FALSE(Isplatformbuiltin(Byteview(file.data(), 0x48)));  // too short to hold the text
}
