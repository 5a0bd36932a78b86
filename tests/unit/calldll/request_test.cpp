#include <cstddef>
#include <cstring>

#include "engine/calldll/request.h"
#include "tests/unit/check.h"

TEST_CASE("The loader's control block keeps its offsets") {
  CHECK(offsetof(Loaderblock, readyaddress) == 16);
  CHECK(offsetof(Loaderblock, pauseaddress) == 28);
  CHECK(offsetof(Loaderblock, function) == 48);
  CHECK(offsetof(Loaderblock, registers) == 52);
  CHECK(offsetof(Loaderblock, argcount) == 76);
  CHECK(offsetof(Loaderblock, arguments) == 80);
  CHECK(offsetof(Loaderblock, bytesremoved) == 120);
}

TEST_CASE("Arguments go in pushing order: argument k of n at offset 76 + 4(n - k + 1)") {
  Loaderblock block{};
  for (int k = 1; k <= 3; ++k) Setcallargument(block, 3, k, 0x100u * k);
  uint8_t bytes[sizeof block];
  std::memcpy(bytes, &block, sizeof block);
  for (int k = 1; k <= 3; ++k) {
    uint32_t slot = 0;
    std::memcpy(&slot, bytes + 76 + 4 * (3 - k + 1), 4);
    CHECK(slot == 0x100u * k);
  }
  // Out-of-range requests leave the block alone.
  Setcallargument(block, 11, 1, 7);
  Setcallargument(block, 3, 4, 7);
  Setcallargument(block, 3, 0, 7);
  CHECK(block.arguments[3] == 0);
  CHECK(block.arguments[10 - 1] == 0);
}

TEST_CASE("The result text compares the bytes the callee removed with the arguments given") {
  struct Case {
    uint32_t count, removed;
    const char* text;
  };
  const Case cases[] = {
      {2, 8, "Done"},                              // a callee that cleans its stack, given what it wants
      {2, 0, "Done"},                              // a callee that leaves the stack to its caller
      {1, 8, "Done\nRequires 2. parameters!"},     // too few arguments
      {3, 8, "Done\nRequires 2. parameters!"},     // too many
      {0, 4, "Done\nRequires 1. parameters!"},
  };
  for (const Case& c : cases) {
    Loaderblock block{};
    block.argcount = c.count;
    block.bytesremoved = c.removed;
    CHECK(Callresulttext(block) == c.text);
  }
}

TEST_CASE("Export names sort past their decorations, and export lines give back their address") {
  CHECK(Compareexportnames("__Add", "add") == 0);
  CHECK(Compareexportnames("<&@?Add", "ADD") == 0);
  CHECK(Compareexportnames("<<Add", "Add") != 0);  // only one leading bracket is skipped
  CHECK(Compareexportnames("?Multiply", "<&@Add") > 0);
  CHECK(Compareexportnames("Alpha", "beta") < 0);
  CHECK(Exportlineaddress("1000102A  Add") == 0x1000102Au);
  CHECK(!Exportlineaddress("1000102a  Add"));  // lower-case digits are not ours
  CHECK(!Exportlineaddress("1000"));
}
