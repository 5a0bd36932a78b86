// The rows of a Names window built from the name table: their keys, their order and typed finding.
#include <string>
#include <vector>

#include "analysis/names/nametable.h"
#include "analysis/namewindow/namelist.h"
#include "engine/session/session.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "tests/fake/debuggee.h"
#include "tests/unit/check.h"

namespace {

constexpr uint32_t kBase = 0x400000;

struct Namesfixture {
  Module* module = nullptr;

  Namesfixture() {
    Fakereset();
    Destroynametable();
    REQUIRE(Createnametable() == 0);
    Module record = Modulerecord(kBase, 0x10000, "NAMES");
    record.codebase = kBase + 0x1000;
    record.codesize = 0x1000;
    module = Fakemodule(record);
    REQUIRE(Createsorteddata(&module->nameswindow.rows, "Table of names", sizeof(Namelistitem), 4,
                             Comparenamelistitems, nullptr) == 0);
  }
  ~Namesfixture() {
    Destroysorteddata(&module->nameswindow.rows);
    Destroysorteddata(&gAllnames.nameswindow.rows);
    Destroynametable();
  }
  std::vector<std::string> Names(Sorteddata& rows, int criterion) const {
    Sortsorteddata(&rows, criterion);
    std::vector<std::string> names;
    for (int row = 0; row < rows.count; ++row)
      names.emplace_back(Rowname(*static_cast<const Namelistitem*>(Getsortedbyselection(&rows, row))));
    return names;
  }
};

}  // namespace

TEST_CASE("the name key skips decoration, an import's module and leading underscores") {
  struct Case {
    const char* name;
    bool import;
    const char* key;
  };
  const Case cases[] = {
      {"<&KERNEL32.GetProcAddress>", true, "GetProcAddress>"}, {"_GetProcAddress@8", false, "GetProcAddress@8"},
      {"USER32.MessageBoxA", true, "MessageBoxA"},             {"??_Gthing", false, "Gthing"},
      {"<ModuleEntryPoint>", false, "ModuleEntryPoint>"},     {"a.b", false, "a.b"},
  };
  for (const Case& test : cases) {
    CAPTURE(test.name);
    CHECK(Namekey(test.name, test.import) == test.key);
  }
}

TEST_CASE("a module's rows: one per kind at an address, sorted by address or name") {
  Namesfixture fixture;
  const uint32_t at = kBase + 0x1010;
  Insertname(at, NAMETYPE_LABEL, "mylabel");
  Insertname(at, NAMETYPE_EXPORT, "Exported");
  Insertname(at, NAMETYPE_IMPORT, "KERNEL32.Imported");
  Insertname(at, NAMETYPE_COMMENT, "not a row");
  Insertname(kBase + 0x1020, NAMETYPE_LIBRARY, "_main");
  Insertname(kBase + 0x1030, NAMETYPE_EXPORT, "main");
  Insertname(kBase + 0x20000, NAMETYPE_EXPORT, "beyond the module");
  Sorteddata& rows = fixture.module->nameswindow.rows;
  REQUIRE(Fillnamelist(*fixture.module));
  REQUIRE(rows.count == 5);
  const auto* items = static_cast<const Namelistitem*>(rows.items);
  CHECK(items[0].key == 0x1010 * 4 + 0);
  CHECK(items[1].key == 0x1010 * 4 + 1);
  CHECK(items[2].key == 0x1010 * 4 + 2);
  CHECK((items[0].type & ITEM_CONFIRMED) == 0);
  CHECK(fixture.Names(rows, NAMESORT_ADDRESS) ==
        std::vector<std::string>{"Exported", "KERNEL32.Imported", "mylabel", "_main", "main"});
  CHECK(fixture.Names(rows, NAMESORT_NAME) ==
        std::vector<std::string>{"Exported", "KERNEL32.Imported", "_main", "main", "mylabel"});

  rows.criterion = NAMESORT_NAME;
  CHECK(Findtypedname(rows, "MA") == 2);
  CHECK(Findtypedname(rows, "IMP") == 1);
  CHECK(Findtypedname(rows, "XYZ") == -1);

  // A rebuild, as a breakpoint set from the window brings, keeps the selection on its name.
  Sortsorteddata(&rows, NAMESORT_NAME);
  rows.selectedrow = 1;
  rows.selectedstart = static_cast<const Namelistitem*>(Getsortedbyselection(&rows, 1))->key;
  Insertname(kBase + 0x1040, NAMETYPE_LABEL, "added");
  Deletenamerange(kBase + 0x1030, kBase + 0x1031, NAMETYPE_EXPORT);
  REQUIRE(Fillnamelist(*fixture.module));
  CHECK(fixture.Names(rows, NAMESORT_ADDRESS) ==
        std::vector<std::string>{"Exported", "KERNEL32.Imported", "mylabel", "_main", "added"});
  Sortsorteddata(&rows, NAMESORT_NAME);
  const auto* selected = static_cast<const Namelistitem*>(Getsortedbyselection(&rows, rows.selectedrow));
  REQUIRE(selected);
  CHECK(Rowname(*selected) == "KERNEL32.Imported");
}

TEST_CASE("All names rows keep one row for each name, also far above 1 GB") {
  Namesfixture fixture;
  Insertname(0x10001000, NAMETYPE_EXPORT, "Low");
  Insertname(0x50001000, NAMETYPE_EXPORT, "High");
  Insertname(0x90001000, NAMETYPE_EXPORT, "Higher");
  Sorteddata& rows = gAllnames.nameswindow.rows;
  REQUIRE(Createsorteddata(&rows, "Table of names", sizeof(Namelistitem), 4, Comparenamelistitems, nullptr) == 0);
  gAllnames.base = 0;
  gAllnames.size = 0xFFFFFFFF;
  REQUIRE(Fillnamelist(gAllnames));
  CHECK(fixture.Names(rows, NAMESORT_ADDRESS) == std::vector<std::string>{"Low", "High", "Higher"});
  CHECK((static_cast<const Namelistitem*>(rows.items)[0].type & NAMELIST_ALLNAMES) != 0);
}
