#include <vector>

#include "analysis/records/jumpreferences.h"
#include "base/scope.h"
#include "karveth/analysis.h"
#include "tests/unit/check.h"

namespace {

// A module of `codesize` bytes with an empty list of references, freed at the end of the scope.
struct Analysedmodule {
  Module module{};
  explicit Analysedmodule(uint32_t codesize) {
    module.codesize = codesize;
    REQUIRE(Startjumpreferences(&module) == 0);
  }
  ~Analysedmodule() { Deletejumpreferences(&module); }
};

}  // namespace

TEST_CASE("jump references: found by destination, first of those that share it") {
  Analysedmodule analysed(0x1000);
  Module* const module = &analysed.module;
  // Unsorted and with a repeat, as the analysis adds them.
  const std::vector<Jumpreference> added = {
      {JREF_CALL, 0x500, 0xFFF}, {JREF_JUMP, 0x20, 0},        {JREF_CONDITIONAL, 0x10, 0}, {JREF_SWITCH, 0x30, 0x80},
      {JREF_JUMP, 0x40, 0xFFF},  {JREF_CONDITIONAL, 0x10, 0}, {JREF_JUMP, 0x08, 0xFFF},
  };
  for (const Jumpreference& reference : added) {
    Addjumpreference(module, reference.type, reference.source, reference.destination);
  }
  Finishjumpreferences(module);
  REQUIRE(module->jumpreferencecount == 6);

  const auto sourceat = [&](int index) { return module->jumpreferences[index].source; };
  const int atzero = Findjumpreference(module, 0);
  REQUIRE(atzero == 0);
  CHECK(sourceat(0) == 0x10);
  CHECK(sourceat(1) == 0x20);
  const int atend = Findjumpreference(module, 0xFFF);
  REQUIRE(atend == 3);
  CHECK(sourceat(3) == 0x08);
  CHECK(sourceat(5) == 0x500);
  CHECK(Findjumpreference(module, 0x80) == 2);
  CHECK(Findjumpreference(module, 0x81) == -1);
  CHECK(Findjumpreference(nullptr, 0) == -1);

  Deletejumpreferences(module);
  CHECK(module->jumpreferences == nullptr);
  CHECK(module->jumpreferencecount == 0);
  CHECK(Findjumpreference(module, 0) == -1);
  Addjumpreference(module, JREF_JUMP, 0, 0);  // without an array nothing is added
  CHECK(module->jumpreferencecount == 0);
  Deletejumpreferences(nullptr);
}

TEST_CASE("jump references: a full list doubles, and one that cannot grow is dropped whole") {
  Analysedmodule analysed(0x100000);
  Module* const module = &analysed.module;
  for (uint32_t index = 0; index <= JUMPREF_INITIALCAPACITY; ++index) {
    Addjumpreference(module, JREF_JUMP, index, 0xFFFFF - index);
  }
  CHECK(module->jumpreferencecount == JUMPREF_INITIALCAPACITY + 1);
  CHECK(gJumpreferencecapacity == 2 * JUMPREF_INITIALCAPACITY);
  CHECK(module->jumpreferences[JUMPREF_INITIALCAPACITY].source == JUMPREF_INITIALCAPACITY);

  // A capacity that cannot double within a 32-bit process: the list is not left half there.
  const Scopedvalue huge(gJumpreferencecapacity, static_cast<int32_t>(INT32_MAX / sizeof(Jumpreference)));
  module->jumpreferencecount = gJumpreferencecapacity;
  Addjumpreference(module, JREF_CALL, 1, 2);
  CHECK(module->jumpreferences == nullptr);
  CHECK(module->jumpreferencecount == 0);
}
