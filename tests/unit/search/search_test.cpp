// The search primitives over bytes laid in the fake debuggee or in a file copy.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/scope.h"
#include "engine/settings/options.h"
#include "framework/dialogs/sequence.h"
#include "karveth/analysis.h"
#include "karveth/search.h"
#include "tests/fake/debuggee.h"
#include "tests/unit/check.h"

namespace {

constexpr uint32_t kBase = 0x00401000;

struct Block {
  Dumpdescriptor d{};
  Block(uint32_t base, std::vector<uint8_t> bytes) {
    Fakereset();
    Fakememory(base, Byteview(bytes));
    d.base = base;
    d.size = static_cast<uint32_t>(bytes.size());
  }
};

struct Sequence {
  Sequencemodel rows[SEQUENCE_SLOTS][SEQUENCE_ALTERNATIVES]{};
  explicit Sequence(const char* text) {
    const Sequenceerror error = Parsesequence(text, rows, SEQUENCE_SEARCH);
    REQUIRE_MESSAGE(error.message.empty(), error.message);
  }
  // The alternatives of the first command as a command search's models.
  std::vector<Asmmodel> Models() const {
    std::vector<Asmmodel> models(ASM_FINDMODELS);
    for (int i = 0; i < ASM_FINDMODELS; i++) models[i] = rows[0][i].model;
    return models;
  }
};

void Put(std::vector<uint8_t>& bytes, uint32_t address, std::vector<uint8_t> code) {
  std::memcpy(bytes.data() + (address - kBase), code.data(), code.size());
}

}  // namespace

TEST_CASE("every finder refuses a start at the block end or below its base") {
  Block block(kBase, std::vector<uint8_t>(0x100, 0x90));
  block.d.backup = reinterpret_cast<uint8_t*>(1);  // never read: the start is refused first
  const Sequence nop("NOP");
  const std::vector<Asmmodel> models = nop.Models();
  Binarystring string{};
  string.length = 1;
  string.data[0] = 0x90;
  string.mask[0] = 0xFF;
  const uint8_t byte = 0x90;
  const double value = 1.0;
  for (uint32_t start : {kBase - 1, kBase + 0x100, 0u}) {
    CAPTURE(start);
    CHECK(Findcommandindump(&block.d, nullptr, nullptr, models.data(), start) == 0);
    CHECK(Findsequenceindump(&block.d, nullptr, nullptr, nop.rows, start, nullptr) == 0);
    CHECK(Findconstantincode(&block.d, nullptr, nullptr, 0x90, start) == 0);
    CHECK(Findbinarystring(&block.d, &string, start) == 0);
    CHECK(Findexactdata(&block.d, &byte, 1, start, 1) == 0);
    CHECK(Findfloatdata(&block.d, &value, 8, start, 1) == 0);
    CHECK(Findmodifieddata(&block.d, start, nullptr) == 0);
  }
  CHECK(Findcommandindump(&block.d, nullptr, nullptr, models.data(), kBase + 0xFF) == kBase + 0xFF);
}

TEST_CASE("a jump is found by its destination in its short and long forms, the short one only within reach") {
  std::vector<uint8_t> bytes(0x400, 0);
  Put(bytes, kBase + 0x000, {0xE9, 0xFB, 0x02, 0x00, 0x00});  // JMP 00401300, long
  Put(bytes, kBase + 0x100, {0xEB, 0x10});                      // JMP elsewhere
  Put(bytes, kBase + 0x290, {0xEB, 0x6E});                      // JMP 00401300, short
  Block block(kBase, bytes);
  const Sequence jump("JMP 00401300");
  const std::vector<Asmmodel> models = jump.Models();
  CHECK(Findcommandindump(&block.d, nullptr, nullptr, models.data(), kBase) == kBase);
  CHECK(Findcommandindump(&block.d, nullptr, nullptr, models.data(), kBase + 1) == kBase + 0x290);
  CHECK(Findcommandindump(&block.d, nullptr, nullptr, models.data(), kBase + 0x291) == 0);
  // With the analysis, only command starts are tried: the short jump lies inside data here.
  std::vector<uint8_t> decode(0x400, ANA_COMMAND);
  decode[0x290] = 1;
  CHECK(Findcommandindump(&block.d, nullptr, decode.data() + 1, models.data(), kBase + 1) == 0);
}

TEST_CASE("models restored from outside that cannot be matched never match") {
  Block block(kBase, std::vector<uint8_t>(0x40, 0x90));
  Asmmodel models[ASM_FINDMODELS]{};
  models[0].code[0] = 0x90;
  models[0].mask[0] = 0xFF;
  struct Case {
    int length, jumpsize, jumpposition;
    bool found;
  };
  for (const Case c : {Case{1, 0, 0, true}, Case{17, 0, 0, false}, Case{-1, 0, 0, false}, Case{2, 2, 0, false},
                       Case{2, 4, 0, false}, Case{2, 1, 2, false}, Case{2, 1, -1, false}}) {
    CAPTURE(c.length);
    CAPTURE(c.jumpsize);
    CAPTURE(c.jumpposition);
    models[0].length = c.length;
    models[0].jumpsize = c.jumpsize;
    models[0].jumpposition = c.jumpposition;
    CHECK((Findcommandindump(&block.d, nullptr, nullptr, models, kBase) != 0) == c.found);
  }
}

TEST_CASE("a sequence with ANY 2 lets up to two commands pass and keeps its register variable") {
  const Sequence sequence("PUSH RA\nANY 2\nPOP RA");
  struct Case {
    std::vector<uint8_t> code;
    uint32_t length;  // of the matched run, 0 for no match
  };
  const Case cases[] = {
      {{0x50, 0x58}, 2},                    // PUSH EAX / POP EAX
      {{0x51, 0x90, 0x59}, 3},              // one command between
      {{0x52, 0x90, 0x8B, 0xC0, 0x5A}, 5},  // two
      {{0x53, 0x90, 0x90, 0x90, 0x5B}, 0},  // three is too many
      {{0x50, 0x59}, 0},                    // other register
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = c.code;
    bytes.resize(0x20, 0xCC);
    Block block(kBase, bytes);
    uint32_t end = 1;
    const uint32_t found = Findsequenceindump(&block.d, nullptr, nullptr, sequence.rows, kBase, &end);
    CAPTURE(c.code.size());
    if (c.length == 0) {
      CHECK(found == 0);
      CHECK(end == 0);
    } else {
      CHECK(found == kBase);
      CHECK(end == kBase + c.length);
    }
  }
}

TEST_CASE("the pause test gives the first row that matches with distinct registers") {
  const Sequence sequence("PUSH 5\nMOV RA,RB\nXOR RA,RA");
  struct Case {
    std::vector<uint8_t> code;
    int row;
  };
  const Case cases[] = {
      {{0x6A, 0x05}, 0},
      {{0x89, 0xC8}, 1},  // MOV EAX,ECX
      {{0x89, 0xC0}, -1}, // MOV EAX,EAX: RA and RB must differ
      {{0x31, 0xC0}, 2},  // XOR EAX,EAX
      {{0x31, 0xC8}, -1}, // XOR EAX,ECX: RA fields disagree
      {{0x90}, -1},
  };
  for (const Case& c : cases) {
    CAPTURE(c.row);
    CHECK(Matchcommandsequence(c.code.data(), static_cast<uint32_t>(c.code.size()), kBase, sequence.rows) == c.row);
  }
  CHECK(Matchcommandsequence(nullptr, 2, kBase, sequence.rows) == -1);
  CHECK(Matchcommandsequence(cases[0].code.data(), 0, kBase, sequence.rows) == -1);
}

TEST_CASE("a constant is found in jumps, addresses and immediates; zero only in a command that decodes") {
  std::vector<uint8_t> bytes(0x40, 0x90);
  Put(bytes, kBase + 0x00, {0xFF, 0xFF});              // undefined
  Put(bytes, kBase + 0x02, {0x83, 0xF8, 0x00});        // CMP EAX,0
  Put(bytes, kBase + 0x05, {0xB8, 0x78, 0x56, 0x34, 0x12});  // MOV EAX,12345678
  Put(bytes, kBase + 0x0A, {0xA1, 0x00, 0x20, 0x40, 0x00});  // MOV EAX,[402000]
  Block block(kBase, bytes);
  CHECK(Findconstantincode(&block.d, nullptr, nullptr, 0, kBase) == kBase + 0x02);
  CHECK(Findconstantincode(&block.d, nullptr, nullptr, 0x12345678, kBase) == kBase + 0x05);
  CHECK(Findconstantincode(&block.d, nullptr, nullptr, 0x402000, kBase) == kBase + 0x0A);
  CHECK(Findconstantincode(&block.d, nullptr, nullptr, 0x402000, kBase + 0x0B) == 0);
}

TEST_CASE("binary strings match under their masks, with case folded on both sides") {
  const std::vector<uint8_t> text = {'x', 'A', 'B', 'C', 'x', 'a', 'p'};
  Block block(kBase, text);
  Binarystring abc{};
  abc.length = 3;
  std::memcpy(abc.data, "abc", 3);
  std::memset(abc.mask, 0xFF, 3);
  Binarystring nibble{};  // 6? then 7?
  nibble.length = 2;
  nibble.data[0] = 0x60;
  nibble.data[1] = 0x70;
  nibble.mask[0] = nibble.mask[1] = 0xF0;
  const Scopedvalue restored(gIgnorecase, gIgnorecase);  // given back on every way out
  gIgnorecase = 1;
  CHECK(Findbinarystring(&block.d, &abc, kBase) == kBase + 1);
  CHECK(Findbinarystring(&block.d, &nibble, kBase) == kBase + 5);  // 'a' 'p' as they are
  gIgnorecase = 0;
  CHECK(Findbinarystring(&block.d, &abc, kBase) == 0);
  CHECK(Findbinarystring(&block.d, &nibble, kBase) == kBase + 5);
  for (int length : {0, 257, -1}) {
    abc.length = length;
    CHECK(Findbinarystring(&block.d, &abc, kBase) == 0);
  }
}

TEST_CASE("exact data is tried at each step, and a file dump searches its own copy") {
  std::vector<uint8_t> file = {1, 2, 3, 4, 3, 4, 0, 0, 3, 4};
  Dumpdescriptor dump{};
  dump.size = static_cast<uint32_t>(file.size());
  dump.filecopy = file.data();
  const uint8_t wanted[] = {3, 4};
  CHECK(Findexactdata(&dump, wanted, 2, 0, 1) == 2);
  CHECK(Findexactdata(&dump, wanted, 2, 3, 1) == 4);
  CHECK(Findexactdata(&dump, wanted, 2, 1, 3) == 4);
  CHECK(Findexactdata(&dump, wanted, 2, 9, 1) == 0);  // does not fit
  CHECK(Findexactdata(&dump, wanted, 0, 0, 1) == 0);
  dump.filecopy = nullptr;
}

TEST_CASE("floats are found within 0.1 percent in each precision") {
  auto find = [](auto stored, auto wanted) {
    std::vector<uint8_t> bytes(0x20, 0xFF);  // NaNs of every size around the value
    std::memcpy(bytes.data() + 8, &stored, sizeof(stored) > 10 ? 10 : sizeof(stored));
    Block block(kBase, bytes);
    const uint32_t size = sizeof(wanted) > 10 ? 10 : sizeof(wanted);
    return Findfloatdata(&block.d, &wanted, size, kBase, 4) == kBase + 8;
  };
  struct Case {
    double stored, wanted;
    bool found;
  };
  for (const Case c : {Case{99.95, 100.0, true}, Case{100.09, 100.0, true}, Case{100.2, 100.0, false},
                       Case{-99.95, -100.0, true}, Case{-0.0, 0.0, true}, Case{1e-30, 0.0, false}}) {
    CAPTURE(c.stored);
    CHECK(find(static_cast<float>(c.stored), static_cast<float>(c.wanted)) == c.found);
    CHECK(find(c.stored, c.wanted) == c.found);
    CHECK(find(static_cast<long double>(c.stored), static_cast<long double>(c.wanted)) == c.found);
  }
}

TEST_CASE("the modified run is found against the backup with its exact length") {
  std::vector<uint8_t> bytes(0x40, 0x11);
  std::vector<uint8_t> backup = bytes;
  bytes[0x10] = bytes[0x11] = bytes[0x12] = 0x22;
  bytes[0x20] = 0x33;
  Block block(kBase, bytes);
  block.d.backup = backup.data();
  uint32_t length = 0;
  CHECK(Findmodifieddata(&block.d, kBase, &length) == kBase + 0x10);
  CHECK(length == 3);
  CHECK(Findmodifieddata(&block.d, kBase + 0x13, &length) == kBase + 0x20);
  CHECK(length == 1);
  CHECK(Findmodifieddata(&block.d, kBase + 0x21, &length) == 0);
  CHECK(length == 0);
  block.d.backup = nullptr;
  CHECK(Findmodifieddata(&block.d, kBase, &length) == 0);
}
