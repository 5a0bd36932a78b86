// A dump range as text: the line grid, the columns as wide as the user made them, only the selected bytes of the
// data columns, glyphs as characters, and the empty line that ends the copy.
#include <string>
#include <vector>

#include "base/scope.h"
#include "engine/settings/options.h"
#include "tests/unit/dump/dumpfixture.h"
#include "views/dump/copytext.h"

namespace {

constexpr uint32_t kBase = 0x00500000;
constexpr int kCharwidth = 6;
constexpr int kMaskfixups = 2;  // "Underline fixups" while a copy with masked fixups runs

struct Copyfixture {
  Copyfixture() {
    Fakereset();
    std::string bytes;
    for (int i = 0; i < 0x100; ++i) bytes += static_cast<char>('A' + i % 26);
    Fakememory(kBase, Byteview(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }
  // Every column as wide as its default, in pixels of kCharwidth.
  static void Defaultwidths(Dumpdescriptor& d) {
    for (int column = 0; column < d.table.bar.columns; ++column)
      d.table.bar.width[column] = d.table.bar.defaultwidth[column] * kCharwidth;
  }
  static std::vector<std::string> Lines(const Dumpdescriptor& d, uint32_t start, uint32_t end,
                                        Glyphform glyphs = GLYPHFORM_ASCII, bool maskfixups = false) {
    std::vector<std::string> lines;
    Copystyle style;
    style.glyphs = glyphs;
    style.maskfixups = maskfixups;
    const Copylayout layout = Copylayoutof(d, start, end, kCharwidth);
    Formatdumprange(d, start, end, layout, style,
                    std::function<bool(std::string_view)>([&](std::string_view line) {
                      lines.emplace_back(line);
                      return true;
                    }),
                    nullptr);
    return lines;
  }
};

}  // namespace

TEST_CASE_FIXTURE(Copyfixture, "a few selected bytes of a hex line keep their places, the others are blank") {
  Testdump dump(kBase, 0x100, DUMP_HEXASCII16);
  Defaultwidths(dump.d);
  const auto lines = Lines(dump.d, kBase + 0x13, kBase + 0x18);
  REQUIRE(lines.size() == 2);
  CHECK(lines[0].substr(0, 8) == "00500010");
  const size_t hex = lines[0].find("54 55 56 57 58");
  CHECK(hex != std::string::npos);
  CHECK(lines[0].substr(8, hex - 8).find_first_not_of(' ') == std::string::npos);  // bytes 10..12 are blank
  CHECK(lines[0].ends_with(std::string(3, ' ') + "TUVWX"));
  CHECK(lines[1].empty());
}

TEST_CASE_FIXTURE(Copyfixture, "narrow columns are cut with a sign, and too narrow ones left out") {
  Testdump dump(kBase, 0x100, DUMP_HEXASCII16);
  Defaultwidths(dump.d);
  dump.d.table.bar.width[1] = 3;  // the hex column is gone
  dump.d.table.bar.width[2] = 2 * kCharwidth;
  const auto lines = Lines(dump.d, kBase, kBase + 0x20);
  REQUIRE(lines.size() == 3);
  CHECK(lines[0] == "00500000  AB>");
  CHECK(lines[1] == "00500010  QR>");
  CHECK(lines[2].empty());
}

TEST_CASE_FIXTURE(Copyfixture, "the line grid follows the view, and the estimate grows with the lines") {
  Testdump dump(kBase, 0x100, DUMP_HEXASCII16);
  Defaultwidths(dump.d);
  dump.d.firstaddr = kBase + 4;  // the view's lines start at ...04
  const Copylayout layout = Copylayoutof(dump.d, kBase + 0x10, kBase + 0x30, kCharwidth);
  CHECK(layout.firstline == kBase + 4);
  CHECK(layout.lines == 3);
  const Copylayout longer = Copylayoutof(dump.d, kBase + 0x10, kBase + 0x70, kCharwidth);
  CHECK(Copysizeestimate(dump.d, longer) > Copysizeestimate(dump.d, layout));
  dump.d.firstaddr = kBase;
  const Copylayout huge = Copylayoutof(dump.d, 0, 0xFFFFFFF0, kCharwidth);
  CHECK(Copysizeestimate(dump.d, huge) == 0x80000000);
  const auto lines = Lines(dump.d, kBase + 0x0F, kBase + 0x11);  // two bytes astride two lines
  REQUIRE(lines.size() == 3);
  CHECK(lines[0].starts_with("00500000"));
  CHECK(lines[1].starts_with("00500010"));
}

TEST_CASE_FIXTURE(Copyfixture, "a copy with masked fixups turns the digits of every fixup byte into question marks") {
  // A pointer at +2 and one cut by the selection's end at +0x1E; the masked copy runs with the option set to mask.
  Fixup fixups[] = {{kBase + 0x02, 4}, {kBase + 0x1E, 4}, {0, 0}};
  Module module = Modulerecord(kBase, 0x100, "FIXED");
  module.fixupcount = 2;
  module.fixups = fixups;
  Fakemodule(module);
  Testdump dump(kBase, 0x100, 0x1201);  // the binary copy's 32 bytes a line
  Defaultwidths(dump.d);
  std::vector<std::string> masked;
  {
    const Scopedvalue underline(gUnderlinefixups, kMaskfixups);
    masked = Lines(dump.d, kBase, kBase + 0x20, GLYPHFORM_ASCII, true);
  }
  REQUIRE(masked.size() == 2);
  CHECK(masked[0].find("41 42 ?? ?? ?? ?? 47 48") != std::string::npos);
  CHECK(masked[0].find("43 44 ?? ??") != std::string::npos);
  CHECK(masked[0].find("ABCDEFGH") != std::string::npos);  // the ASCII column keeps its letters
  // A plain binary copy keeps the digits, underlined on the screen only.
  const auto plain = Lines(dump.d, kBase, kBase + 0x20);
  CHECK(plain[0].find("41 42 43 44 45 46 47 48") != std::string::npos);
  Fakereset();  // the module holds this test's fixups
}

TEST_CASE("glyph codes become ASCII, DOS line characters or blanks") {
  struct Case {
    char code;
    char ascii;
    unsigned char dos;
  };
  const Case cases[] = {
      {'<', '-', 0x1B}, {'B', '/', 0xDA}, {'s', '/', 0xDA}, {'E', '\\', 0xC0}, {'v', '\\', 0xC0},
      {'I', '|', 0xB3}, {'j', '|', 0xB3}, {'S', '[', '['},   {'T', ']', 0xC6},  {'U', '^', 0x18},
      {'D', ' ', 0x19}, {'N', ' ', ' '},  {'z', ' ', ' '},   {' ', ' ', ' '},
  };
  for (const Case& test : cases) {
    CAPTURE(test.code);
    CHECK(Glyphcharacter(test.code, GLYPHFORM_ASCII) == test.ascii);
    CHECK(static_cast<unsigned char>(Glyphcharacter(test.code, GLYPHFORM_DOS)) == test.dos);
    CHECK(Glyphcharacter(test.code, GLYPHFORM_BLANK) == ' ');
  }
}
