#include "framework/texthelpers/charclass.h"

#include <array>
#include <initializer_list>
#include <utility>

#include "engine/settings/options.h"

namespace {

constexpr uint8_t kPunctuation = CHARCLASS_TEXT | CHARCLASS_NATIONAL | CHARCLASS_PUNCTUATION;
constexpr uint8_t kText = CHARCLASS_TEXT | CHARCLASS_NATIONAL;
constexpr uint8_t kNational = CHARCLASS_NATIONAL;

struct Byterun {
  uint8_t first, last, charclass;
};

// clang-format off
constexpr Byterun kRuns[] = {
    {0x09, 0x0A, kPunctuation}, {0x0D, 0x0D, kPunctuation}, {0x21, 0x2F, kPunctuation}, {0x3A, 0x40, kPunctuation},
    {0x5B, 0x60, kPunctuation}, {0x7B, 0x7E, kPunctuation},
    {0x20, 0x20, kText},        {0x30, 0x39, kText},        {0x41, 0x5A, kText},        {0x61, 0x7A, kText},
    {0xA9, 0xA9, kText},        {0xAE, 0xAE, kText},
    {0x8A, 0x8A, kNational},    {0x8C, 0x8F, kNational},    {0x9A, 0x9A, kNational},    {0x9C, 0x9F, kNational},
    {0xA3, 0xA3, kNational},    {0xA5, 0xA5, kNational},    {0xA7, 0xA7, kNational},    {0xAA, 0xAA, kNational},
    {0xAF, 0xAF, kNational},    {0xB1, 0xB1, kNational},    {0xB3, 0xB3, kNational},    {0xB5, 0xB5, kNational},
    {0xB9, 0xBA, kNational},    {0xBC, 0xBC, kNational},    {0xBE, 0xD6, kNational},    {0xD8, 0xF6, kNational},
    {0xF8, 0xFE, kNational},
};
// clang-format on

constexpr std::array<uint8_t, 256> Maketable() {
  std::array<uint8_t, 256> table{};
  for (const Byterun& run : kRuns)
    for (int byte = run.first; byte <= run.last; ++byte) table[size_t(byte)] = run.charclass;
  return table;
}

constexpr std::array<uint8_t, 256> kClasses = Maketable();

}  // namespace

int Characterclass(int c) { return kClasses[size_t(c & 0xFF)]; }

int Ispunctuation(int c) { return Characterclass(c) & CHARCLASS_PUNCTUATION; }

int IstextA(int c) {
  return Characterclass(c) & (gAllowdiacritics ? CHARCLASS_TEXT | CHARCLASS_NATIONAL : CHARCLASS_TEXT);
}

int IstextW(uint16_t c) { return c < 0x100 && (Characterclass(c) & CHARCLASS_TEXT); }
