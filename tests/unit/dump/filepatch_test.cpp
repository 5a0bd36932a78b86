// What goes into the file when a patch is copied from a relocated module: fixups rebased, and modified ones found.
#include <cstring>
#include <vector>

#include "tests/unit/check.h"
#include "views/dump/filepatch.h"

namespace {

constexpr uint32_t kBase = 0x10000000;       // where the DLL is loaded
constexpr uint32_t kPreferred = 0x00400000;  // where its file expects to be
constexpr uint32_t kStart = kBase + 0x1000;

struct Image {
  std::vector<uint8_t> memory = std::vector<uint8_t>(0x40, 0x90);
  std::vector<uint8_t> file = std::vector<uint8_t>(0x40, 0x90);
  void fixup(uint32_t offset, uint32_t target) {
    const uint32_t loaded = target + kBase;
    const uint32_t stored = target + kPreferred;
    std::memcpy(memory.data() + offset, &loaded, 4);
    std::memcpy(file.data() + offset, &stored, 4);
  }
  Dwordreader reader(const std::vector<uint8_t>& bytes) const {
    return [&bytes](uint32_t address) -> std::optional<uint32_t> {
      if (address < kStart || address + 4 > kStart + bytes.size()) return std::nullopt;
      uint32_t value;
      std::memcpy(&value, bytes.data() + (address - kStart), 4);
      return value;
    };
  }
  Filepatch copy(uint32_t from, uint32_t to, std::vector<uint8_t>& out, const std::vector<Fixup>& fixups) const {
    out.assign(memory.begin() + from, memory.begin() + to);
    return Rebaseforfile(out, kStart + from, fixups, kBase, kPreferred, reader(memory), reader(file));
  }
};

}  // namespace

TEST_CASE("an unchanged fixup goes back to the file as the file had it, without a question") {
  Image image;
  image.fixup(0x10, 0x2345);
  std::vector<uint8_t> out;
  const std::vector<Fixup> fixups = {{kStart + 0x10, 4}, {0, 0}};
  const Filepatch patch = image.copy(0x08, 0x20, out, fixups);
  CHECK_FALSE(patch.modifiedfixups);
  CHECK_FALSE(patch.partialfixup);
  CHECK(std::memcmp(out.data(), image.file.data() + 0x08, out.size()) == 0);
}

TEST_CASE("a changed fixup is rebased and reported; one cut by the selection refuses the copy") {
  Image image;
  image.fixup(0x10, 0x2345);
  image.memory[0x11] ^= 0x01;  // the user changed the pointer
  const std::vector<Fixup> fixups = {{kStart + 0x10, 4}, {0, 0}};
  std::vector<uint8_t> out;
  const Filepatch whole = image.copy(0x08, 0x20, out, fixups);
  CHECK(whole.modifiedfixups);
  uint32_t written = 0;
  std::memcpy(&written, out.data() + 8, 4);
  CHECK(written == (0x2345u ^ 0x100u) + kPreferred);

  CHECK(image.copy(0x08, 0x12, out, fixups).partialfixup);        // the changed byte 0x11 is selected
  CHECK_FALSE(image.copy(0x12, 0x20, out, fixups).partialfixup);  // it is not: the selected bytes agree
  Image clean;
  clean.fixup(0x10, 0x2345);
  CHECK_FALSE(clean.copy(0x12, 0x20, out, fixups).partialfixup);  // unchanged and cut: rebased bytes only
  CHECK(std::memcmp(out.data(), clean.file.data() + 0x12, out.size()) == 0);
}

TEST_CASE("fixups that are not dwords count as modified") {
  Image image;
  std::vector<uint8_t> out;
  CHECK(image.copy(0x00, 0x20, out, {{kStart + 0x04, 2}, {0, 0}}).modifiedfixups);
  CHECK_FALSE(image.copy(0x00, 0x20, out, {{kStart + 0x30, 2}, {0, 0}}).modifiedfixups);
}
