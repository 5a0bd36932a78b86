/*
 * Holds the colour schemes, highlighting schemes and font tables, and converts them to and from
 * comma-separated lines of numbers. Setdefaultschemes fills both the built-in tables and the live
 * ones, and has to run before the Read functions overlay stored values, since it overwrites the
 * live schemes. The Read functions parse through Scannumbers and then force each number into its
 * range, so a damaged line cannot put a bad palette index into a scheme.
 */
#include "framework/schemes/schemes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

const std::array<uint32_t, PALETTE_COLOURS> kPalettevalues = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0xFF0000,
    0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF, 0xC0DCC0, 0xF0C8A4, 0xF0FBFF, 0xA4A0A0,
};

// The position in this table is the slot number stored in colour words, so reordering it changes
// the meaning of existing schemes. 0x70 holds slot 7, which is yellow.
const std::array<int32_t, BACKGROUNDSLOTS> gBackgrounds = {
    BACKGROUND_KEEP, PALETTE_BLACK, PALETTE_LIGHTGREY, PALETTE_WHITE,
    PALETTE_CYAN,    PALETTE_GREEN, PALETTE_RED,       PALETTE_YELLOW,
};

Colourscheme gDefaultschemes[COLOURSCHEMES];
Colourscheme gSchemes[COLOURSCHEMES];
char gSchemenames[COLOURSCHEMES][SCHEMENAMELEN];
Syntaxscheme gDefaultsyntax[SYNTAXSCHEMES];
Syntaxscheme gSyntax[SYNTAXSCHEMES];
char gSyntaxnames[SYNTAXSCHEMES][SCHEMENAMELEN];

char gFontnames[USERFONTS][SCHEMENAMELEN];
const char* const gDefaultfontnames[FONTS] = {
    "OEM fixed font", "Terminal 6", "System fixed font", "Courier (UNICODE)", "Lucida (UNICODE)", "Font 5",
    "Font 6",         "Font 7",     "Main font",         "System variable font", "Italic Sans Serif",
};
int32_t gDefaultheightadjust[USERFONTS];
int32_t gHeightadjust[FONTS];
// Usable sizes before start-up has measured the fonts, so that nothing divides by 0.
int32_t gCharwidth[FONTS] = {8, 6, 8, 8, 6, 6, 8, 8, 8, 5, 6};
int32_t gLineheight[FONTS] = {12, 10, 16, 14, 10, 9, 16, 14, 16, 13, 14};
int32_t gStatusfont = FONT_SYSTEMVARIABLE;

namespace {

struct Builtinscheme {
  const char* name;
  int32_t colour[SCHEMESLOTS];
};

// Schemes 4 to 7 repeat 0 to 3 under their own names.
constexpr Builtinscheme kBuiltinschemes[COLOURSCHEMES] = {
    {"Black on white", {0, 12, 8, 18, 7, 8, 7, 13}}, {"Yellow on blue", {14, 12, 7, 1, 3, 7, 3, 13}},
    {"Marine", {1, 12, 3, 11, 14, 2, 7, 13}},        {"Mostly black", {15, 12, 7, 0, 8, 11, 7, 13}},
    {"Scheme 4", {0, 12, 8, 18, 7, 8, 7, 13}},       {"Scheme 5", {14, 12, 7, 1, 3, 7, 3, 13}},
    {"Scheme 6", {1, 12, 3, 11, 14, 2, 7, 13}},      {"Scheme 7", {15, 12, 7, 0, 8, 11, 7, 13}},
};

// The arrays are shorter than those of Syntaxscheme; Setdefaultschemes clears the target first, so
// the words beyond them are 0. The first operand word is the switch for operand highlighting,
// which is on in "Christmas tree".
struct Builtinsyntax {
  const char* name;
  int32_t commands[11];
  int32_t operands[8];
};

constexpr Builtinsyntax kBuiltinsyntax[SYNTAXSCHEMES] = {
    {"No highlighting", {}, {}},
    {"Christmas tree", {0, 4, 0x7C, 0x70, 9, 0x40, 0x40, 0x0D, 0x6F, 8, 0x0C}, {1, 0, 4, 0x0D, 0x41, 1, 0x70, 6}},
    {"Jumps'n'calls", {0, 0, 0x7C, 0x70, 0, 0x40, 0x40, 0, 0x60, 0, 0}, {}},
    {"Hilite 3", {}, {}},
    {"Hilite 4", {}, {}},
};

constexpr int Clamp(int value, int low, int high) { return std::min(std::max(value, low), high); }

// Names are kept in their own buffers, so that the editor can rename a scheme in place.
void Setname(char (&buffer)[SCHEMENAMELEN], std::string_view name) { Copytext(buffer, name); }

}  // namespace

int Validfont(int font) { return font >= 0 && font < FONTS ? font : FONT_MAIN; }

// An index out of range gives scheme 0, so the result can be used unchecked.
const Colourscheme& Schemeof(int colours) {
  return gSchemes[colours >= 0 && colours < COLOURSCHEMES ? colours : 0];
}

void Setdefaultschemes() {
  for (int i = 0; i < COLOURSCHEMES; ++i) {
    Setname(gSchemenames[i], kBuiltinschemes[i].name);
    gDefaultschemes[i].name = const_cast<char*>(kBuiltinschemes[i].name);
    std::copy(std::begin(kBuiltinschemes[i].colour), std::end(kBuiltinschemes[i].colour), gDefaultschemes[i].colour);
    gSchemes[i] = gDefaultschemes[i];
    // The struct copy above also copied the pointer to the constant built-in name. It is
    // redirected to the writable buffer, so that a rename shows up in the scheme.
    gSchemes[i].name = gSchemenames[i];
  }
  for (int i = 0; i < SYNTAXSCHEMES; ++i) {
    Syntaxscheme& syntax = gDefaultsyntax[i];
    syntax = {};
    syntax.name = const_cast<char*>(kBuiltinsyntax[i].name);
    std::copy(std::begin(kBuiltinsyntax[i].commands), std::end(kBuiltinsyntax[i].commands), syntax.commands);
    std::copy(std::begin(kBuiltinsyntax[i].operands), std::end(kBuiltinsyntax[i].operands), syntax.operands);
    Setname(gSyntaxnames[i], kBuiltinsyntax[i].name);
    gSyntax[i] = syntax;
    gSyntax[i].name = gSyntaxnames[i];
  }
}

bool Scannumbers(std::string_view text, std::span<int> values) {
  // The lines are read as the C library's %i reads them (so "0x10" is 16), each number after a comma.
  const std::string line(text);
  const char* at = line.c_str();
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) {
      if (*at != ',') return false;
      ++at;
    }
    int length = 0;
    // %n stores how many characters were read and is not counted in the result, hence the
    // comparison with 1. On failure the numbers already read stay in `values`; text after the last
    // number is ignored.
    if (std::sscanf(at, "%i%n", &values[i], &length) != 1) return false;
    at += length;
  }
  return true;
}

Text Joinnumbers(std::span<const int32_t> values) {
  Text text;
  Textbuilder line(text.span());
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) line.add(',');
    line.decimal(values[i]);
  }
  return text;
}

// A line with too few numbers is refused and leaves the scheme untouched. A single number out of
// range takes the built-in colour of that role: 25 in the third place of "Black on white" becomes
// 8.
bool Readschemeline(std::string_view text, const Colourscheme& builtin, Colourscheme& scheme) {
  int values[SCHEMESLOTS];
  if (!Scannumbers(text, values)) return false;
  for (int i = 0; i < SCHEMESLOTS; ++i) {
    scheme.colour[i] = values[i] >= 0 && values[i] < PALETTE_COLOURS ? values[i] : builtin.colour[i];
  }
  return true;
}

// Each line needs all SYNTAXWORDS numbers. A bad command line changes nothing and returns false; a
// bad operand line still returns true, with the new command words and the old operand words.
bool Readsyntaxlines(std::string_view commands, std::string_view operands, Syntaxscheme& scheme) {
  int words[SYNTAXWORDS];
  if (!Scannumbers(commands, words)) return false;
  for (int i = 0; i < SYNTAXWORDS; ++i) scheme.commands[i] = words[i] & COLOURWORD_MASK;
  if (!Scannumbers(operands, words)) return true;
  for (int i = 0; i < SYNTAXWORDS; ++i) scheme.operands[i] = words[i] & COLOURWORD_MASK;
  return true;
}

std::optional<Fontnumbers> Readfontline(std::string_view text) {
  int values[10];
  if (!Scannumbers(text, values)) return std::nullopt;
  Fontnumbers font;
  font.height = Clamp(values[0], -32, 32);
  font.width = Clamp(values[1], -32, 32);
  font.weight = Clamp(values[2], 0, 900);
  // These fields keep just the low byte, so 256 becomes 0, while the sizes, weight and adjustment
  // are clamped.
  font.italic = static_cast<uint8_t>(values[3]);
  font.underline = static_cast<uint8_t>(values[4]);
  font.strikeout = static_cast<uint8_t>(values[5]);
  font.charset = static_cast<uint8_t>(values[6]);
  font.quality = static_cast<uint8_t>(values[7]);
  font.pitchandfamily = static_cast<uint8_t>(values[8]);
  font.heightadjust = Clamp(values[9], -5, 5);
  return font;
}

Text Formatfontline(const Fontnumbers& font) {
  // The order must match the positions that Readfontline takes its values from.
  const int32_t values[] = {font.height,  font.width,   font.weight,         font.italic,
                            font.underline, font.strikeout, font.charset,    font.quality,
                            font.pitchandfamily, font.heightadjust};
  return Joinnumbers(values);
}

// Both the text height and the sum are at least 1, so a line never has zero height: 3 with -5
// gives 1, and 0 with +2 gives 3.
int Measuredlineheight(int textheight, int heightadjust) {
  return std::max(std::max(textheight, 1) + heightadjust, 1);
}
