#include <string>
#include <vector>

#include "framework/log/logring.h"
#include "tests/unit/check.h"

namespace {

struct Testring {
  std::vector<uint8_t> bytes;
  Logring ring;
  Logview view;
  explicit Testring(uint32_t size) : bytes(size) { Resetlogring(ring, bytes.data(), size); }

  void add(uint32_t address, const std::string& text, int highlight = 0) {
    Appendlogentry(ring, view, address, highlight, text);
  }
  std::string text(int row) {
    char buffer[TEXTLEN];
    Readlogentry(ring, Findlogentry(ring, row), buffer);
    return buffer;
  }
  Logentry entry(int row) {
    char buffer[TEXTLEN];
    return Readlogentry(ring, Findlogentry(ring, row), buffer);
  }
};

}  // namespace

TEST_CASE("log: a full ring drops the oldest messages") {
  Testring log(LOGRING_MINSIZE);
  const std::string longest(255, 'x');
  for (int i = 0; i < 249; i++) log.add(i, longest);
  CHECK(log.ring.count == 249);
  log.add(249, longest);
  CHECK(log.ring.count == 249);
  CHECK(log.entry(248).address == 1);
  CHECK(log.entry(0).address == 249);

  // Longer texts are cut in the ring.
  log.add(7, std::string(300, 'y'));
  CHECK(log.text(0) == std::string(255, 'y'));
}

TEST_CASE("log: entries that wrap around the ring's end read back whole") {
  Testring log(LOGRING_MINSIZE);
  // Fill up to 3 bytes before the end: the next entry's address straddles it.
  const uint32_t target = LOGRING_MINSIZE - 3;
  while (log.ring.head + 263 < target) log.add(0, std::string(255, 'a'));
  const uint32_t rest = target - log.ring.head;
  REQUIRE(rest >= 8);
  log.add(0, std::string(rest - 8, 'b'));
  REQUIRE(log.ring.head == target);
  log.add(0x12345678, "wrapped message", 1);
  CHECK(log.ring.head < 100);
  const Logentry newest = log.entry(0);
  CHECK(newest.address == 0x12345678);
  CHECK(newest.highlight == 1);
  CHECK(log.text(0) == "wrapped message");
  CHECK(log.text(1) == std::string(rest - 8, 'b'));
}

TEST_CASE("log: rows are found in either direction and after appends") {
  Testring log(LOGRING_MINSIZE);
  for (int i = 0; i < 5000; i++) log.add(i, "message " + std::to_string(i));
  const int held = log.ring.count;
  REQUIRE(held < 5000);
  // Oldest to newest, as "Whole table" copies, and newest to oldest, as painting reads.
  for (int row = held - 1; row >= 0; row--) CHECK(log.entry(row).address == uint32_t(4999 - row));
  for (int row = 0; row < held; row++) CHECK(log.entry(row).address == uint32_t(4999 - row));
  // A far row, then an append: the cached row follows its message.
  CHECK(log.entry(300).address == 4699);
  log.add(5000, "next");
  CHECK(log.ring.cachedrow == 301);
  CHECK(log.entry(301).address == 4699);
  CHECK(log.entry(302).address == 4698);
  CHECK(log.entry(0).address == 5000);
}

TEST_CASE("log: the selection stays on its message and goes when the message does") {
  Testring log(LOGRING_MINSIZE);
  const std::string longest(255, 'x');
  for (int i = 0; i < 10; i++) log.add(i, longest);
  log.view.selectedrow = 3;
  log.add(10, longest);
  CHECK(log.view.selectedrow == 4);
  CHECK(log.entry(4).address == 6);

  while (log.ring.count < 249) log.add(0, longest);
  log.view.selectedrow = 248;
  log.add(0, longest);
  CHECK(log.view.selectedrow == -1);

  // Emptying the ring also forgets the selection, so that no command acts on a deleted message.
  log.view.selectedrow = 2;
  Clearlogring(log.ring, log.view);
  CHECK(log.view.selectedrow == -1);
  CHECK(log.ring.count == 0);
  log.add(5, "after clear");
  CHECK(log.text(0) == "after clear");
}

TEST_CASE("log: ring sizes") {
  CHECK(Logringsize(0) == 0x40000);
  CHECK(Logringsize(100) == 0x10000);
  CHECK(Logringsize(65536ll << 9) == 0x800000);
  CHECK(Logringsize(65536 << 2) == 0x40000);
}
