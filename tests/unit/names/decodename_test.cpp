#include <string>

#include "analysis/names/nametable.h"
#include "base/scope.h"
#include "base/text.h"
#include "karveth/names.h"
#include "tests/fake/debuggee.h"
#include "tests/unit/check.h"

TEST_CASE("names: analyser comments read module-relative references as labels or addresses") {
  Fakereset();
  REQUIRE(Createnametable() == 0);
  const Scopeexit cleanup([] {
    Destroynametable();
    Fakereset();
  });
  Fakemodule(Modulerecord(0x400000, 0x10000, "TEST"));
  Insertname(0x401000, NAMETYPE_LABEL, "Dispatch");
  Insertname(0x402000, NAMETYPE_LABEL, std::string(9, 'L').c_str());

  struct Case {
    uint32_t address;
    std::string comment;
    std::string expected;
  };
  const Case cases[] = {
      {0x403000, "Table <+1000>", "Table Dispatch"},
      {0x403001, "Table <+1004> and <+1000>", "Table 00401004 and Dispatch"},
      {0x403002, "Table <+1000", "Table <+1000"},
      {0x403003, "Table <+> and <1000>", "Table <+> and <1000>"},
      {0x403004, "<+aBc>", "00400ABC"},
      {0x500000, "Outside <+1000>", "Outside <+1000>"},
      {0x403005, std::string(250, 'x'), std::string(245, 'x') + "..."},
      // A label that ends past the cut leaves room for the mark all the same.
      {0x403006, std::string(243, 'y') + "<+2000>z", std::string(243, 'y') + "LLLLLLLLL..."},
      {0x403007, std::string(244, 'y') + "<+2000>zz", (std::string(244, 'y') + "LLLLLLLLL").substr(0, 252) + "..."},
  };
  for (const Case& test : cases) {
    CAPTURE(test.comment);
    REQUIRE(Insertname(test.address, NAMETYPE_ANALYSERCOMMENT, test.comment.c_str()) == 0);
    char text[TEXTLEN] = "untouched";
    const int length = Decodename(test.address, NAMETYPE_ANALYSERCOMMENT, text);
    CHECK(text == test.expected);
    CHECK(length == static_cast<int>(test.expected.size()));
  }

  char text[TEXTLEN] = "untouched";
  CHECK(Decodename(0x403010, NAMETYPE_ANALYSERCOMMENT, text) == 0);
  CHECK(text == "untouched"s);
  CHECK(Decodename(0x403000, NAMETYPE_ANALYSERCOMMENT, nullptr) == 0);
}
