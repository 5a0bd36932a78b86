// How patches are cut from the differences between a block's backup and its bytes.
#include "engine/patches/compare.h"
#include "tests/unit/check.h"

#include <cstring>
#include <vector>

namespace {

// Every command of these blocks is 2 bytes long.
std::vector<Patchspan> Spans(const std::vector<uint8_t>& backup, const std::vector<uint8_t>& current) {
  std::vector<Patchspan> spans;
  Findpatchspans(backup, current, [](uint32_t) { return 2u; }, [&](Patchspan span) {
    spans.push_back(span);
    return true;
  });
  return spans;
}

std::vector<uint8_t> Changed(std::vector<uint8_t> bytes, std::initializer_list<uint32_t> offsets) {
  for (uint32_t offset : offsets) bytes[offset] ^= 0xFF;
  return bytes;
}

}  // namespace

TEST_CASE("commands changed with fewer than three equal commands between them form one patch") {
  const std::vector<uint8_t> backup(64, 0x90);
  SUBCASE("two equal commands between") {
    const auto spans = Spans(backup, Changed(backup, {4, 10}));
    REQUIRE(spans.size() == 1);
    CHECK(spans[0].offset == 4);
    CHECK(spans[0].size == 8);
  }
  SUBCASE("three equal commands between") {
    const auto spans = Spans(backup, Changed(backup, {4, 12}));
    REQUIRE(spans.size() == 2);
    CHECK(spans[0].offset == 4);
    CHECK(spans[0].size == 2);
    CHECK(spans[1].offset == 12);
  }
  SUBCASE("nothing changed") { CHECK(Spans(backup, backup).empty()); }
  SUBCASE("a change in the last command") {
    const auto spans = Spans(backup, Changed(backup, {63}));
    REQUIRE(spans.size() == 1);
    CHECK(spans[0].offset == 62);
    CHECK(spans[0].size == 2);
  }
}

TEST_CASE("a long run of changed code becomes patches of at most 256 bytes on command boundaries") {
  const std::vector<uint8_t> backup(1024, 0x90);
  std::vector<uint8_t> current = backup;
  for (uint32_t i = 100; i < 700; ++i) current[i] = 0xCC;
  const auto spans = Spans(backup, current);
  REQUIRE(spans.size() == 3);
  uint32_t covered = 0;
  for (const Patchspan& span : spans) {
    CHECK(span.size <= PATCH_MAXSIZE);
    CHECK(span.offset % 2 == 0);
    CHECK(span.size % 2 == 0);
    covered += span.size;
  }
  CHECK(spans[0].offset == 100);
  CHECK(covered == 600);
}

TEST_CASE("the scan stops when asked") {
  const std::vector<uint8_t> backup(64, 0);
  int calls = 0;
  Findpatchspans(backup, Changed(backup, {0, 20, 40}), [](uint32_t) { return 1u; }, [&](Patchspan) {
    return ++calls < 2;
  });
  CHECK(calls == 2);
}

TEST_CASE("a patch's state compares memory with its new bytes first") {
  Patchitem patch{};
  patch.size = 2;
  patch.oldbytes[0] = 0x90, patch.oldbytes[1] = 0x90;
  patch.newbytes[0] = 0xEB, patch.newbytes[1] = 0xFE;
  const uint8_t active[] = {0xEB, 0xFE}, removed[] = {0x90, 0x90}, changed[] = {0x90, 0xFE};
  CHECK(Patchstateof(patch, std::span<const uint8_t>(active)) == PATCHSTATE_ACTIVE);
  CHECK(Patchstateof(patch, std::span<const uint8_t>(removed)) == PATCHSTATE_REMOVED);
  CHECK(Patchstateof(patch, std::span<const uint8_t>(changed)) == PATCHSTATE_CHANGED);
  CHECK(Patchstateof(patch, std::nullopt) == PATCHSTATE_UNKNOWN);
  patch.newbytes[0] = 0x90, patch.newbytes[1] = 0x90;  // a record whose bytes are alike reads as applied
  CHECK(Patchstateof(patch, std::span<const uint8_t>(removed)) == PATCHSTATE_ACTIVE);
  CHECK(std::strcmp(Patchstatetext(PATCHSTATE_UNKNOWN), "???") == 0);
}
