#include <string>
#include <vector>

#include "analysis/names/nametable.h"
#include "base/bytes.h"
#include "base/scope.h"
#include "engine/lowlevel/crc.h"
#include "engine/settings/options.h"
#include "framework/texthelpers/charclass.h"
#include "framework/texthelpers/codecrc.h"
#include "karveth/names.h"
#include "karveth/texthelpers.h"
#include "tests/fake/debuggee.h"
#include "tests/unit/check.h"

namespace {

std::string Quoted(std::string_view data, int style, int textlength = 256) {
  Scopedvalue decoding(gStringdecoding, style);
  std::string text(size_t(textlength), '\xFF');
  const int length = Stringtotext(data.data(), int(data.size()), text.data(), textlength);
  REQUIRE(length == int(std::char_traits<char>::length(text.c_str())));
  return text.substr(0, size_t(length));
}

}  // namespace

TEST_CASE("texthelpers: bytes are text, national letters or neither") {
  CHECK(IstextA('A') == 1);
  CHECK(IstextA(0xA9) == 1);
  CHECK(IstextA(0xE9) == 0);
  CHECK(IstextA(0x7F) == 0);
  CHECK(IstextA(0x100 + 'A') == 1);  // only the low byte counts
  CHECK(IstextW(0x00E9) == 0);
  CHECK(IstextW(0x0141) == 0);
  CHECK(IstextW('z') != 0);
  CHECK(Ispunctuation(',') != 0);
  CHECK(Ispunctuation('\n') != 0);
  CHECK(Ispunctuation('a') == 0);
  {
    Scopedvalue diacritics(gAllowdiacritics, 1);
    CHECK(IstextA(0xE9) == 2);  // a national letter
    CHECK(IstextA('A') == 3);
    CHECK(IstextA(0xD7) == 0);
    CHECK(IstextW(0x00E9) == 0);
  }
  int text = 0, national = 0;
  for (int byte = 0; byte < 256; ++byte) {
    text += (Characterclass(byte) & CHARCLASS_TEXT) != 0;
    national += Characterclass(byte) == CHARCLASS_NATIONAL;
  }
  CHECK(text == 100);
  CHECK(national == 84);
}

TEST_CASE("texthelpers: a byte string is quoted in the chosen style") {
  const struct {
    std::string_view data;
    int style;
    std::string_view text;
  } cases[] = {
      {"abc\ndef", STRINGS_ASSEMBLER, R"("abc",LF,"def")"},
      {"abc\ndef", STRINGS_BACKSLASH, R"("abc\ndef")"},
      {"abc\ndef", STRINGS_PLAIN, "\"abc\ndef\""},
      {"A\x01"
       "B",
       STRINGS_ASSEMBLER, R"("A",01,"B")"},
      {"A\x01"
       "B",
       STRINGS_BACKSLASH, R"("A\x01B")"},
      {"say \"hi\"\\", STRINGS_ASSEMBLER, R"("say ""hi""\")"},
      {"say \"hi\"\\", STRINGS_BACKSLASH, R"("say \"hi\"\\")"},
      {std::string_view("\0abc", 4), STRINGS_ASSEMBLER, R"("")"},
      {std::string_view("ab\t\0cd", 6), STRINGS_ASSEMBLER, R"("ab",TAB,"")"},
      {"\r\n", STRINGS_ASSEMBLER, "CR,LF"},
  };
  for (const auto& test : cases) {
    CAPTURE(test.text);
    CHECK(Quoted(test.data, test.style) == test.text);
  }
  {
    Scopedvalue printable(gAsciionlyprintable, 1);
    CHECK(Quoted("A\x01"
                 "B",
                 STRINGS_ASSEMBLER) == R"("A.B")");
    CHECK(Quoted("A\x01"
                 "B",
                 STRINGS_BACKSLASH) == R"("A.B")");
  }

  const std::string longer(300, 'x');
  const std::string cut = Quoted(longer, STRINGS_ASSEMBLER, 40);
  CHECK(cut == "\"" + std::string(27, 'x') + "\"...");
  CHECK(Quoted(longer, STRINGS_BACKSLASH, 12) == "...");
  CHECK(Quoted(std::string(300, '\x01'), STRINGS_ASSEMBLER, 40).ends_with("..."));
  char text[16];
  CHECK(Stringtotext("abc", 3, text, 11) == 0);
  CHECK(Stringtotext("abc", 0, text, 16) == 0);
  CHECK(Stringtotext(nullptr, 3, text, 16) == 0);
}

TEST_CASE("texthelpers: the code CRC does not depend on the load address or the imports") {
  // Code with two absolute addresses under fixups and an import slot, as loaded at two bases.
  const auto code = [](uint32_t base, uint32_t import) {
    std::vector<uint8_t> bytes(32, 0x90);
    Store<uint32_t>(&bytes[4], base + 0x1234);
    Store<uint32_t>(&bytes[12], base + 0x2000);
    Store<uint32_t>(&bytes[20], import);
    return bytes;
  };
  const auto fixups = [](uint32_t base) {
    return std::vector<Fixup>{{base + 4, 4}, {base + 12, 4}, {base + 30, 4}};  // the last reaches past the code
  };
  std::vector<uint8_t> home = code(0x400000, 0x77001000);
  std::vector<uint8_t> moved = code(0x500000, 0x77805000);
  Unrelocatecode(home, 0x400000, 0, fixups(0x400000));
  Unrelocatecode(moved, 0x500000, 0x100000, fixups(0x500000));
  const std::vector<uint32_t> homeslot = {0x400000 + 20};
  const std::vector<uint32_t> movedslot = {0x500000 + 20, 0x500000 + 30};
  Clearimportslots(home, 0x400000, homeslot);
  Clearimportslots(moved, 0x500000, movedslot);
  CHECK(home == moved);
  CHECK(Load<uint32_t>(&moved[30 - 2]) == 0x90909090);  // nothing written past the code
  CHECK(Codecrc(home) == Blockcrc(home.data(), uint32_t(home.size())));
  CHECK(Codecrc(home) != 0);
}

TEST_CASE("texthelpers: a module's code CRC is the same wherever it was loaded") {
  // The same code at its own base and relocated by 0x100000, with one fixup and one resolved import slot each.
  const auto load = [](uint32_t base, uint32_t importvalue, Fixup(&fixups)[2]) {
    std::vector<uint8_t> bytes(0x40, 0xC3);
    Store<uint32_t>(&bytes[0x10], base + 0x1000);
    Store<uint32_t>(&bytes[0x20], importvalue);
    Fakememory(base + 0x1000, bytes);
    fixups[0] = {base + 0x1010, 4};
    fixups[1] = {0, 0};
    Module module{};
    module.base = base;
    module.size = 0x2000;
    module.fixups = fixups;
    module.fixupcount = 1;
    REQUIRE(Insertname(base + 0x1020, NAMETYPE_IMPORT, "KERNEL32.ExitProcess") == 0);
    return Fakemodule(module);
  };
  Fakereset();
  REQUIRE(Createnametable() == 0);
  Fixup homefixups[2], movedfixups[2];
  Module* home = load(0x400000, 0x77001234, homefixups);
  Module* moved = load(0x500000, 0x77654321, movedfixups);

  const uint32_t crc = Calculatecrc(nullptr, 0x401000, 0x40, home, 0);
  CHECK(crc != 0);
  CHECK(Calculatecrc(nullptr, 0x501000, 0x40, moved, 0x100000) == crc);
  CHECK(Calculatecrc(nullptr, 0x501000, 0x40, nullptr, 0x100000) == crc);  // the module of the address
  CHECK(Calculatecrc(nullptr, 0x501000, 0x40, moved, 0) != crc);
  CHECK(Calculatecrc(nullptr, 0x501000, 0, moved, 0) == 0);
  CHECK(Calculatecrc(nullptr, 0x601000, 0x40, nullptr, 0) == 0);  // unreadable

  std::vector<uint8_t> copy(0x40, 0xC3);  // the caller's own copy is prepared in place
  Store<uint32_t>(&copy[0x20], 0x12345678);
  Calculatecrc(copy.data(), 0x401000, 0x40, home, 0);
  CHECK(Load<uint32_t>(&copy[0x20]) == 0);
  Destroynametable();
}
