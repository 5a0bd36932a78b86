// The analyser over any code in a module of the fake debuggee, with an entry point and fixups taken from the input:
// it must finish, and leave a map of the code and procedures and switches inside the module.
#include <algorithm>
#include <cstring>
#include <vector>

#include "analysis/names/nametable.h"
#include "engine/session/session.h"
#include "karveth/analyser.h"
#include "karveth/analysis.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"
#include "tests/fake/analyserhost.h"
#include "tests/fake/debuggee.h"
#include "tests/fake/peimage.h"
#include "tests/fake/ui.h"
#include "tests/fuzz/harness.h"

namespace {

constexpr uint32_t kBase = 0x400000;
constexpr uint32_t kCodeoffset = 0x1000;
constexpr size_t kMaxcode = 0x4000;
constexpr int kMaxfixups = 16;

struct Sessiontables {
  bool made = false;
  Sessiontables() {
    made = Createnametable() == 0 &&
           Createsorteddata(&gProcedures, "Procedure data", sizeof(Proceduredata), 1024, nullptr, nullptr) == 0 &&
           Createsorteddata(&gSwitches, "Switch data", sizeof(Switchdata), 1024, nullptr, nullptr) == 0 &&
           Createsorteddata(&gAnalysishints, "Analysis hints", sizeof(Analysishint), 256, nullptr, nullptr) == 0;
  }
  ~Sessiontables() {
    for (Sorteddata* table : {&gProcedures, &gSwitches, &gAnalysishints}) Destroysorteddata(table);
    Destroynametable();
  }
  Sessiontables(const Sessiontables&) = delete;
  Sessiontables& operator=(const Sessiontables&) = delete;
};

template <typename Item>
void Checkinside(Sorteddata& table, const Module& module, uint32_t Item::*key) {
  const auto* items = static_cast<const Item*>(table.items);
  for (int i = 0; i < table.count; ++i) {
    const uint32_t address = items[i].*key;
    FUZZ_CHECK(address >= module.codebase && address < module.codebase + module.codesize);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzzchoices choices(data, size);
  const uint32_t entry = choices.word();
  const int fixups = choices.byte() % (kMaxfixups + 1);
  std::vector<uint32_t> fixupoffsets;
  for (int i = 0; i < fixups; ++i) fixupoffsets.push_back(choices.word());
  const Byteview rest = choices.rest();
  const std::vector<uint8_t> code(rest.begin(), rest.begin() + std::min(rest.size(), kMaxcode));
  if (code.empty()) return 0;

  Fakereset();
  Resetfakeui();
  gFakeanalyserhost = Fakeanalyserhost{};
  const Sessiontables tables;
  if (!tables.made) return 0;
  Peimagespec spec;
  spec.imagebase = kBase;
  spec.sections.push_back({".text", kCodeoffset, 0x60000020, code});
  spec.entry = kCodeoffset + entry % code.size();
  for (const uint32_t offset : fixupoffsets)
    if (code.size() >= 4) spec.relocations.push_back(kCodeoffset + offset % (code.size() - 3));
  std::sort(spec.relocations.begin(), spec.relocations.end());
  spec.relocations.erase(std::unique(spec.relocations.begin(), spec.relocations.end()), spec.relocations.end());
  Module* module = Fakeimage(Buildpeimage(spec), kBase, "C:\\fuzz\\random.exe", true);
  if (!module) return 0;
  const int result = Analysecode(module);
  FUZZ_CHECK(result == 0 || result == -1);
  if (result == 0) {
    FUZZ_CHECK(module->analysismap != nullptr);
    const std::vector<uint8_t> map(module->analysismap, module->analysismap + module->codesize);
    Checkinside(gProcedures, *module, &Proceduredata::start);
    Checkinside(gSwitches, *module, &Switchdata::address);
    for (int i = 0; i < module->jumpreferencecount; ++i) {
      const Jumpreference& reference = module->jumpreferences[i];
      FUZZ_CHECK(reference.source < module->codesize && reference.destination < module->codesize);
    }
  }
  Resetfakeui();
  Fakereset();
  return 0;
}
