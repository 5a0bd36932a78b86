// The Borland debug-information reader over any file, found by its trailer and behind a debug directory, in a module
// with a code and a data section whose code the fake debuggee holds. What it reads is looked up afterwards as the
// source and variable windows look it up.
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "analysis/debuginfo/debuginfo.h"
#include "analysis/debuginfo/scopes.h"
#include "analysis/debuginfo/types.h"
#include "base/file.h"
#include "base/text.h"
#include "karveth/debuginfo.h"
#include "tests/fake/debuggee.h"
#include "tests/fake/debugtables.h"
#include "tests/fake/ui.h"
#include "tests/fuzz/harness.h"

namespace {

constexpr uint32_t kBase = 0x400000;
constexpr uint32_t kCode = kBase + 0x1000;
constexpr uint32_t kData = kBase + 0x2000;
constexpr uint32_t kSectionsize = 0x1000;
constexpr uint32_t kAskednames = 32;

// The file that each input is written to, one for each process.
const std::string& Inputpath() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("karveth-borland-" + std::to_string(getpid()) + ".exe")).string();
  return path;
}

void Lookup(Module* module) {
  for (uint32_t address = kCode; address < kCode + kSectionsize; address += 0x40) Getlinefromaddress(address);
  // Source files are keyed by their name's index among the names, counted from the module's base.
  for (uint32_t name = 1; name <= kAskednames; ++name) {
    uint32_t start = 0, end = 0;
    Getsourcefilelimits(kBase + name, &start, &end);
  }
  for (uint32_t type = 0; type < 0x1010; type += 0x101) Gettypesize(module, type);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzzchoices choices(data, size);
  const uint32_t directory = choices.word() % (static_cast<uint32_t>(size) + 1);
  const Byteview file = choices.rest();
  if (!Writewholefile(Inputpath().c_str(), file)) return 0;
  Fakereset();
  Resetfakeui();
  Fakememory(kCode, kSectionsize);
  Fakememory(kData, kSectionsize);
  Sectionheader sections[2] = {{".text", kSectionsize, kCode - kBase}, {".data", kSectionsize, kData - kBase}};
  Module record{};
  record.base = kBase;
  record.size = 0x10000;
  record.codebase = kCode;
  record.codesize = kSectionsize;
  std::memcpy(record.shortname, "PROG", 4);
  Copytext(record.path, Inputpath());
  record.sectioncount = 2;
  record.sections = sections;
  Module* module = Fakemodule(record);
  if (Createdebugtables()) {
    for (const uint32_t offset : {0u, directory}) {
      const int result = Readborlanddebuginfo(module, offset, Inputpath().c_str());
      FUZZ_CHECK(result >= -1 && result <= 1);
      if (result == 0) Lookup(module);
      Deletedebuginfo(module);
    }
    Destroydebugtables(module);
  }
  std::remove(Inputpath().c_str());
  Resetfakeui();
  Fakereset();
  return 0;
}
