// The program's display schemes and fonts, by index: what start-up builds from the settings file and shutdown writes
// back. The parts here decide; schemesgdi.h holds the drawing objects made from them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/text.h"
#include "karveth/schemes.h"

// The palette as 0x00BBGGRR before the display matches it.
extern const std::array<uint32_t, PALETTE_COLOURS> kPalettevalues;

// Background slots of colour words and Charattr bytes: BACKGROUND_KEEP, then palette indexes.
extern const std::array<int32_t, BACKGROUNDSLOTS> gBackgrounds;

extern Colourscheme gDefaultschemes[COLOURSCHEMES];
extern Colourscheme gSchemes[COLOURSCHEMES];
extern char gSchemenames[COLOURSCHEMES][SCHEMENAMELEN];

extern Syntaxscheme gDefaultsyntax[SYNTAXSCHEMES];
extern Syntaxscheme gSyntax[SYNTAXSCHEMES];
extern char gSyntaxnames[SYNTAXSCHEMES][SCHEMENAMELEN];

extern char gFontnames[USERFONTS][SCHEMENAMELEN];
extern const char* const gDefaultfontnames[FONTS];
extern int32_t gDefaultheightadjust[USERFONTS];
extern int32_t gHeightadjust[FONTS];        // extra pixels per line, -5..5
extern int32_t gCharwidth[FONTS];           // average character width, at least 1
extern int32_t gLineheight[FONTS];          // line height with its adjustment, at least 1
extern int32_t gStatusfont;                 // font of the status line and the toolbar's status text

// A font index that can index the font tables: one outside 0 .. FONTS-1 becomes FONT_MAIN.
int Validfont(int font);
// The colour scheme of an index, the default scheme for one outside 0 .. COLOURSCHEMES-1.
const Colourscheme& Schemeof(int colours);

// Fills the built-in colour and syntax schemes and makes them current, with their built-in names.
void Setdefaultschemes();

// A line of numbers as the settings file keeps them, read as "%i,%i,...": all `values.size()` of them, or nothing.
bool Scannumbers(std::string_view text, std::span<int> values);
// The numbers as "%i" joined by commas.
Text Joinnumbers(std::span<const int32_t> values);

// Takes a stored scheme line of exactly 8 numbers; an index outside the palette keeps the built-in value there.
bool Readschemeline(std::string_view text, const Colourscheme& builtin, Colourscheme& scheme);
// Takes a stored pair of command and operand lines of 14 numbers each, masked to colour words. A command line that
// is not complete leaves both at their built-in values.
bool Readsyntaxlines(std::string_view commands, std::string_view operands, Syntaxscheme& scheme);

// The redefinable numbers of a user font as the settings file keeps them.
struct Fontnumbers {
  int height = 0;
  int width = 0;
  int weight = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeout = 0;
  uint8_t charset = 0;
  uint8_t quality = 0;
  uint8_t pitchandfamily = 0;
  int heightadjust = 0;
};
// A stored font line of exactly 10 numbers, clamped to the ranges a font may take.
std::optional<Fontnumbers> Readfontline(std::string_view text);
Text Formatfontline(const Fontnumbers& font);

// The line height of a font: its text height (at least 1) plus its adjustment, and never below 1, since rows are
// stepped and divided by it.
int Measuredlineheight(int textheight, int heightadjust);
