// The resource walker over any directory in a module of the fake debuggee, as the two resource windows use it: every
// leaf listed, summarised, named and sorted by every column; every string block scanned, looked up and listed. And
// the summaries and template names over the same bytes taken as the data of each resource type.
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/scope.h"
#include "base/text.h"
#include "karveth/modules.h"
#include "karveth/resources.h"
#include "karveth/sorteddata.h"
#include "tests/fake/debuggee.h"
#include "tests/fake/ui.h"
#include "tests/fuzz/harness.h"
#include "views/resources/summary.h"
#include "views/resources/walker.h"

namespace {

constexpr uint32_t kBase = 0x400000;
constexpr uint32_t kRsrc = 0x404000;
constexpr int kColumns = 5;
constexpr uint32_t kTypes = 25;  // the numbered types, and a few no one knows
constexpr int kLookedupblocks = 8;
constexpr uint32_t kDialogheader = 18;

class Table {
 public:
  Table(uint32_t itemsize, Sortcallback* sort) {
    made_ = Createsorteddata(&data_, "rows", itemsize, 16, sort, nullptr) == 0;
  }
  ~Table() {
    if (made_) Destroysorteddata(&data_);
  }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
  bool made() const { return made_; }
  Sorteddata* data() { return &data_; }
  template <typename Row>
  const Row& row(int i) const {
    return static_cast<const Row*>(data_.items)[i];
  }

 private:
  Sorteddata data_{};
  bool made_ = false;
};

void Listleaves(Module* module) {
  Table table(sizeof(Resource), Compareresources);
  if (!table.made()) return;
  Resourcedircopy* copy = Listresources(table.data(), module);
  if (!copy) return;
  const Scopeexit release([&] { std::free(copy); });
  for (int i = 0; i < table.data()->count; ++i) {
    const Resource& row = table.row<Resource>(i);
    FUZZ_CHECK(row.directory == copy);
    const Summary summary = Summarizeresource(row);
    FUZZ_CHECK(summary.wide.size() < 0x10000 && summary.ansi.size() < 0x10000);
    std::u16string name;
    Directoryname(*copy, row.restype, name);
    Directoryname(*copy, row.resname, name);
  }
  for (int column = 0; column < kColumns; ++column) Sortsorteddata(table.data(), column);
  Forgetsortstrings();
}

void Liststrings(Module* module) {
  if (Scanresourcestrings(module) > 0) {
    for (int block = 0; block < std::min(module->stringblockcount, kLookedupblocks); ++block) {
      const uint32_t first = static_cast<uint32_t>(module->stringblocks[block].blockid - 1) * 16;
      for (uint32_t id = first; id < first + 16; ++id) {
        char text[TEXTLEN];
        const int length = Getresourcestring(module, id, text);
        // A string may hold a NUL character, which ends the text before its length.
        FUZZ_CHECK(length >= 0 && length < TEXTLEN && std::strlen(text) <= static_cast<size_t>(length));
      }
    }
  }
  Table strings(sizeof(Resourcestring), Compareresourcestrings);
  if (!strings.made() || Listresourcestrings(strings.data(), module) != 0) return;
  for (int i = 0; i < strings.data()->count; ++i) {
    std::u16string text;
    Readresourcestring(strings.row<Resourcestring>(i), text);
  }
  for (int column = 0; column < kColumns; ++column) Sortsorteddata(strings.data(), column);
  Forgetsortstrings();
}

void Summariseall(Byteview bytes) {
  for (uint32_t type = 0; type < kTypes; ++type) Summarizedata(type, bytes);
  // Dialog templates name their menu, class and title one after the other, after a fixed header.
  for (const uint32_t start : {kDialogheader, 1u}) {
    uint32_t position = start;
    for (int field = 0; field < 4 && position != 0; ++field) {
      char16_t name[256];
      const int length = Getresourcename(bytes.data(), static_cast<uint32_t>(bytes.size()), &position, name);
      FUZZ_CHECK(length >= 0 && length <= 255);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Byteview directory(data, size);
  Fakereset();
  Resetfakeui();
  Fakememory(kRsrc, directory);
  Module record{};
  record.base = kBase;
  record.size = 0x10000;
  record.resourcebase = kRsrc;
  record.resourcesize = static_cast<uint32_t>(size);
  std::memcpy(record.shortname, "SAMPLE", 6);
  Module* module = Fakemodule(record);
  Listleaves(module);
  Liststrings(module);
  std::free(module->stringblocks);
  module->stringblocks = nullptr;
  Summariseall(directory);
  Resetfakeui();
  Fakereset();
  return 0;
}
