// What answers reads without asking the debuggee.
#include "engine/memory/readcache.h"

#include "tests/unit/check.h"

TEST_CASE("the small-read cache serves reads that an entry at the same address covers") {
  Smallreadcache cache;
  REQUIRE(cache.create());
  const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  cache.add(0x401000, bytes);
  uint8_t out[16] = {};
  CHECK(cache.serve(out, 0x401000, 4));
  CHECK(out[3] == 4);
  CHECK_FALSE(cache.serve(out, 0x401002, 4));  // not 2 bytes further on
  CHECK_FALSE(cache.serve(out, 0x401000, 9));
  cache.add(0x401000, std::span(bytes, 2));  // a shorter read keeps the longer entry
  CHECK(cache.serve(out, 0x401000, 8));
  CHECK(cache.count() == 1);

  // Addresses that share their low bits, until the cache is full.
  for (uint32_t i = 1; i < 2000; ++i) cache.add(0x401000 + i * 0x10000, bytes);
  CHECK(cache.count() == Smallreadcache::kCapacity);
  CHECK(cache.serve(out, 0x401000 + 1023 * 0x10000, 8));
  CHECK_FALSE(cache.serve(out, 0x401000 + 1024 * 0x10000, 8));
  cache.clear();
  CHECK_FALSE(cache.serve(out, 0x401000, 1));

  // Freed at shutdown: nothing is remembered or served any more.
  cache.add(0x401000, bytes);
  cache.destroy();
  CHECK_FALSE(cache.exists());
  CHECK(cache.count() == 0);
  CHECK_FALSE(cache.serve(out, 0x401000, 1));
  cache.add(0x401000, bytes);
  CHECK(cache.count() == 0);
}

TEST_CASE("ranges, lent copies and command reads never wrap past the top of memory") {
  CHECK_FALSE(Memoryrange(0xFFFFFFFE, 4).has_value());
  CHECK(Memoryrange(0xFFFFFFFC, 4).has_value());
  CHECK_FALSE(Memoryrange(0x1000, 0).has_value());

  const uint8_t copy[4] = {9, 8, 7, 6};
  Lentcopy lent;
  lent.lend(copy, 0x500000, 4);
  uint8_t out[4] = {};
  CHECK(lent.serve(out, {0x500001, 3}));
  CHECK(out[0] == 8);
  CHECK_FALSE(lent.serve(out, {0x500001, 4}));  // one byte past the copy

  struct Case {
    uint32_t address;
    std::array<uint32_t, 2> lengths;
  };
  const Case cases[] = {{0x401000, {16, 0}}, {0x401FF4, {16, 12}}, {0x401FF0, {16, 0}}, {0xFFFFFFF8, {8, 0}}};
  for (const Case& test : cases) CHECK(Commandreadlengths(test.address) == test.lengths);
  CHECK(Crossespage({0x401FFE, 4}));
  CHECK_FALSE(Crossespage({0x401FFC, 4}));
}

TEST_CASE("the still window answers short reads near the last one and follows the debugger's writes") {
  // Widened to the window's size, but never past the page: the next page may be unreadable.
  CHECK(Stillwindow::widened({0x401005, 1}) == Range{0x401005, Stillwindow::kSize});
  CHECK(Stillwindow::widened({0x401FFA, 1}) == Range{0x401FFA, 6});
  CHECK(Stillwindow::widened({0x401FFA, 16}) == Range{0x401FFA, 16});  // a read across pages stays as it was

  Stillwindow window;
  uint8_t bytes[Stillwindow::kSize];
  for (uint32_t i = 0; i < Stillwindow::kSize; ++i) bytes[i] = static_cast<uint8_t>(i);
  window.remember(0x401005, bytes);
  uint8_t out[16] = {};
  CHECK_FALSE(window.serve(out, {0x401005, 1}));  // off: remembers nothing
  window.enable();
  window.remember(0x401005, bytes);
  CHECK(window.serve(out, {0x401006, 16}));
  CHECK(out[0] == 1);
  CHECK_FALSE(window.serve(out, {0x401004, 2}));
  CHECK_FALSE(window.serve(out, {0x401005 + Stillwindow::kSize - 1, 2}));

  const uint8_t int3[2] = {0xCC, 0xCC};
  window.written(0x401004, int3);  // half inside
  CHECK(window.serve(out, {0x401005, 2}));
  CHECK(out[0] == 0xCC);
  CHECK(out[1] == 1);

  window.disable();
  window.enable();
  CHECK_FALSE(window.serve(out, {0x401005, 1}));  // turning off forgets
}

TEST_CASE("the still window holds two reads and keeps over a step only the code and the last error") {
  uint8_t code[Stillwindow::kSize], data[Stillwindow::kSize];
  for (uint32_t i = 0; i < Stillwindow::kSize; ++i) {
    code[i] = static_cast<uint8_t>(i);
    data[i] = static_cast<uint8_t>(0x80 + i);
  }
  const Range image{0x400000, 0x10000};
  const Range lasterror{0x3E2034, 4};
  const Range none{};
  uint8_t out[4] = {};
  Stillwindow window;
  window.enable();
  window.remember(0x401005, code);
  window.remember(lasterror.base, data);  // the thread's data block, read after the code
  CHECK(window.serve(out, {0x401006, 4}));
  CHECK(window.serve(out, lasterror));
  CHECK(out[0] == 0x80);

  window.disablekeeping({0x401008, 1}, image, lasterror);
  CHECK_FALSE(window.serve(out, {0x401008, 1}));  // off until the step's event
  const uint8_t int3 = 0xCC;
  window.written(0x401009, {&int3, 1});  // the debugger's own writes still reach the kept bytes
  window.enable();
  CHECK(window.serve(out, {0x401008, 2}));
  CHECK(out[0] == 3);
  CHECK(out[1] == 0xCC);
  CHECK(window.serve(out, lasterror));

  // Without the last error, only the code stays, and the next read takes the place that was forgotten.
  window.disablekeeping({0x401008, 1}, image, none);
  window.enable();
  CHECK_FALSE(window.serve(out, lasterror));
  window.remember(0x3E2000, data);
  CHECK(window.serve(out, {0x401005, 1}));
  CHECK(window.serve(out, {0x3E2000, 1}));

  // A window that only covers the field, begun elsewhere, is some other read and goes; so does code outside the
  // module's image, and code that no window holds.
  window.disablekeeping({0x3E2000, 1}, image, lasterror);
  window.enable();
  CHECK_FALSE(window.serve(out, {0x3E2000, 1}));
  CHECK_FALSE(window.serve(out, {0x401005, 1}));
}
