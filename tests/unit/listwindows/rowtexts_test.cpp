// How the Active column of the Breakpoints window and the memory map's access column read.
#include "engine/listwindows/rowtexts.h"
#include "karveth/breakpoints.h"
#include "karveth/dialogs.h"
#include "karveth/memory.h"
#include "karveth/platform.h"
#include "tests/unit/check.h"

#include <string>

TEST_CASE("the Active column tells state, condition, logging and pass count") {
  using namespace std::string_literals;
  const std::string logalways = "\x01" "EAX"s;
  const std::string logwhen = "\x02" "EAX"s;
  const std::string longexplanation(40, 'x');
  struct Case {
    Breakpointfacts facts;
    std::string text;
  };
  const Case cases[] = {
      {{false, BPTYPE_ACTIVE}, "Invalid"},
      {{true, BPTYPE_ACTIVE}, "Always"},
      {{true, BPTYPE_ACTIVE, 0, "EAX==5"}, "When EAX==5"},
      {{true, BPTYPE_ACTIVE, 5, "EAX==5"}, "When EAX==5, pass count=5."},
      {{true, BPTYPE_DISABLED}, "Disabled"},
      {{true, BPTYPE_DISABLED, 0, "EAX==5"}, "Disabled, inactive condition EAX==5"},
      {{true, BPTYPE_ONCE}, "One-shot"},
      {{true, BPTYPE_TEMPORARY}, "Temporary"},
      {{true, BPTYPE_ACTIVE, 0, "ECX>1", logalways}, "Log"},
      {{true, BPTYPE_ACTIVE, 0, "ECX>1", logwhen, "count"}, "Log \"count\" when ECX>1"},
      {{true, BPTYPE_DISABLED, 2, "", logalways, longexplanation},
       "Log \"" + std::string(32, 'x') + "\", pass count=2."},
  };
  for (const Case& test : cases) {
    char text[TEXTLEN];
    const int length = Breakpointstatetext(text, test.facts);
    CHECK(std::string(text) == test.text);
    CHECK(length == static_cast<int>(std::string(text).size()));
  }
}

TEST_CASE("access texts of page protections") {
  CHECK(Accesstext(0x02) == "R  ");
  CHECK(Accesstext(0x104) == "RW ");  // the guard bit is not part of the access
  CHECK(Accesstext(0x80) == "RWE CopyOnWr");
  CHECK(Accesstext(0x03) == "???");
}

TEST_CASE("the Contains column lists what a block holds") {
  struct Case {
    uint32_t type;
    const char* thread;
    const char* text;
  };
  const Case cases[] = {
      {MEMBLOCKTYPE_CODE | MEMBLOCKTYPE_IMPORT, "main thread", "code,imports"},
      {MEMBLOCKTYPE_STACK, "main thread", "stack of main thread"},
      {MEMBLOCKTYPE_STACK, "thread 000002A4", "stack of thread 000002A4"},
      {MEMBLOCKTYPE_HEADER, "main thread", "PE header"},
      {MEMBLOCKTYPE_DEFAULTHEAP | MEMBLOCKTYPE_DATA | MEMBLOCKTYPE_NEW, "", "heap,data"},
      {0, "main thread", ""},
  };
  for (const Case& test : cases) {
    char text[TEXTLEN];
    const int length = Memorycontainstext(text, test.type, test.thread);
    CHECK(std::string(text) == test.text);
    CHECK(length == static_cast<int>(std::string(text).size()));
  }
}

TEST_CASE("heap blocks sort by size, larger first, or by heap, then by address") {
  const Heapblock small{0x2000, 0x10, 0, 7};
  const Heapblock large{0x3000, 0x80, 0, 1};
  const Heapblock twin{0x1000, 0x80, 0, 1};
  const auto compare = [](const Heapblock& a, const Heapblock& b, int criterion) {
    return Compareheapblocks(reinterpret_cast<const Itemheader*>(&a), reinterpret_cast<const Itemheader*>(&b),
                             criterion);
  };
  CHECK(compare(large, small, 1) < 0);
  CHECK(compare(twin, large, 1) < 0);  // equal sizes: by address
  CHECK(compare(large, small, 2) < 0);
  CHECK(compare(small, large, 0) < 0);
  CHECK(compare(large, large, 1) == 0);
  CHECK(compare(large, twin, 5) > 0);
}

TEST_CASE("a binary string with undefined nibbles is found at its first match") {
  const uint8_t bytes[] = {0x00, 0x12, 0x34, 0x56, 0x12, 0x3F, 0x56};
  Binarystring string{};
  string.length = 3;
  string.data[0] = 0x12, string.data[1] = 0x30, string.data[2] = 0x56;
  string.mask[0] = 0xFF, string.mask[1] = BINARYMASK_HIGH, string.mask[2] = 0xFF;
  CHECK(Findmaskedstring(bytes, string) == 1);
  string.data[1] = 0x3F, string.mask[1] = 0xFF;
  CHECK(Findmaskedstring(bytes, string) == 4);
  string.data[2] = 0x57;
  CHECK(Findmaskedstring(bytes, string) == -1);
  string.length = 0;
  CHECK(Findmaskedstring(bytes, string) == -1);
  string.length = 9999;  // a record from outside is read as if limited
  CHECK(Findmaskedstring(bytes, string) == -1);
}
