#include <array>
#include <cstring>

#include "framework/dialogs/valuefields.h"
#include "karveth/dialogs.h"
#include "tests/unit/check.h"

TEST_CASE("dialogs: an integer typed in one form shows in the others") {
  // Hexadecimal 41424344 in a register.
  uint32_t value = Parselongfield(Longfield::hexadecimal, "41424344", 0x12345678, 4);
  CHECK(value == 0x41424344);
  CHECK(Formatlongfield(Longfield::signednumber, value, 4) == "1094861636");
  CHECK(Formatlongfield(Longfield::unsignednumber, value, 4) == "1094861636");
  CHECK(Formatlongfield(Longfield::character, value, 4, 3) == "A");
  CHECK(Formatlongfield(Longfield::character, value, 4, 0) == "D");

  // A byte: 1FF is masked to FF, and the signed field shows the byte's value without sign.
  value = Parselongfield(Longfield::hexadecimal, "1FF", 0, 1);
  CHECK(value == 0xFF);
  CHECK(Formatlongfield(Longfield::hexadecimal, value, 1) == "FF");
  CHECK(Formatlongfield(Longfield::signednumber, value, 1) == "255");
  CHECK(Formatlongfield(Longfield::signednumber, 0xFFFF, 2) == "-1");
  CHECK(Formatlongfield(Longfield::hexadecimal, 0xAB, 2) == "00AB");

  CHECK(Parselongfield(Longfield::signednumber, "-1", 0, 4) == 0xFFFFFFFF);
  CHECK(Parselongfield(Longfield::unsignednumber, "junk", 77, 4) == 0);  // text that does not parse gives 0

  // A character field changes only its own byte; a byte IstextA refuses shows as an escape.
  CHECK(Parselongfield(Longfield::character, "\\777", 0x11223344, 4, 1) == 0x1122FF44);
  CHECK(Formatlongfield(Longfield::character, 0x07, 4, 0) == "\\x07");
}

TEST_CASE("dialogs: character escapes") {
  const struct {
    const char* text;
    int code;
  } cases[] = {
      {"", 0},    {"A", 'A'},   {"AB", 'A'}, {"\\x41", 0x41}, {"\\x4", 4}, {"\\x", 0},     {"\\xG", 0},
      {"\\\\", '\\'}, {"\\101", 0101}, {"\\7", 7}, {"\\1017", 0101}, {"\\q", 0}, {"\\", 0},
  };
  for (const auto& c : cases) {
    CAPTURE(c.text);
    CHECK(Parsecharescape(c.text) == c.code);
  }
}

TEST_CASE("dialogs: raw hexadecimal of a float") {
  std::array<uint8_t, 10> bytes{};
  Parsehexbytes("4000 80000000 00000000", bytes);  // 2.0
  long double two = 0;
  std::memcpy(&two, bytes.data(), 10);
  CHECK(two == 2.0L);
  CHECK(Formathexfloat(bytes) == "4000 80000000 00000000");

  std::array<uint8_t, 4> single{};
  Parsehexbytes("12 xyz", single);
  CHECK(single == std::array<uint8_t, 4>{0x12, 0, 0, 0});
  Parsehexbytes("123456789", single);  // digits beyond the size fall out at the top
  CHECK(single == std::array<uint8_t, 4>{0x89, 0x67, 0x45, 0x23});

  std::array<uint8_t, 8> dbl{};
  Parsehexbytes("3FF00000 00000000", dbl);
  CHECK(Formathexfloat(dbl) == "3FF00000 00000000");
}

TEST_CASE("dialogs: FPU tags") {
  std::array<uint8_t, 10> bytes{};
  CHECK(Fputag(bytes) == FPUTAG_ZERO);
  bytes[9] = 0x80;  // a negative zero is zero too
  CHECK(Fputag(bytes) == FPUTAG_ZERO);
  Parsehexbytes("4000 80000000 00000000", bytes);
  CHECK(Fputag(bytes) == FPUTAG_VALID);
  Parsehexbytes("4000 00000000 00000001", bytes);  // no integer bit: unnormal
  CHECK(Fputag(bytes) == FPUTAG_SPECIAL);
  Parsehexbytes("7FFF 80000000 00000000", bytes);  // infinity
  CHECK(Fputag(bytes) == FPUTAG_SPECIAL);
}
