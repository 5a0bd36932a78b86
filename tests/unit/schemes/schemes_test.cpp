#include "framework/schemes/schemes.h"

#include "tests/unit/check.h"

TEST_CASE("schemes: a stored colour scheme is taken whole or not at all") {
  Setdefaultschemes();
  Colourscheme scheme = gSchemes[0];
  CHECK(!Readschemeline("0,12,8,18,7,8,7", gDefaultschemes[0], scheme));
  CHECK(scheme.colour[SLOT_BACKGROUND] == 18);
  // An index beyond the palette keeps the built-in value at its place only.
  CHECK(Readschemeline("1,12,8,25,7,8,7,-1", gDefaultschemes[0], scheme));
  CHECK(scheme.colour[SLOT_TEXT] == 1);
  CHECK(scheme.colour[SLOT_BACKGROUND] == PALETTE_CREAM);
  CHECK(scheme.colour[SLOT_CONDBREAK] == PALETTE_MAGENTA);
  CHECK(Joinnumbers(scheme.colour).view() == "1,12,8,18,7,8,7,13");
}

TEST_CASE("schemes: the built-in schemes repeat under their own names") {
  Setdefaultschemes();
  CHECK(std::string_view(gSchemes[1].name) == "Yellow on blue");
  CHECK(std::string_view(gSchemes[5].name) == "Scheme 5");
  CHECK(std::equal(std::begin(gSchemes[1].colour), std::end(gSchemes[1].colour), gSchemes[5].colour));
  CHECK(gSchemes[1].colour[SLOT_BACKGROUND] == PALETTE_DARKBLUE);
  CHECK(std::string_view(gSyntax[2].name) == "Jumps'n'calls");
  CHECK(gSyntax[1].commands[SYNTAX_CONDJUMP] == 0x7C);
  CHECK(gSyntax[1].operands[OPERAND_CONSTANT] == 6);
  // 0x7C draws red on background slot 7, which is yellow.
  CHECK((0x7C & COLOURWORD_TEXT) == PALETTE_RED);
  CHECK(gBackgrounds[(0x7C & COLOURWORD_BACKSLOT) >> COLOURWORD_BACKSHIFT] == PALETTE_YELLOW);
  // Names live in their own buffers, so that renaming a current scheme leaves the built-in one alone.
  gSchemenames[0][0] = 'X';
  CHECK(std::string_view(gDefaultschemes[0].name) == "Black on white");
}

TEST_CASE("schemes: syntax lines need a complete command line") {
  Setdefaultschemes();
  Syntaxscheme scheme = gSyntax[1];
  const char* operands = "1,2,3,4,5,6,7,8,9,10,11,12,13,14";
  CHECK(!Readsyntaxlines("1,2,3,4,5,6,7,8,9,10,11,12,13", operands, scheme));
  CHECK(scheme.commands[SYNTAX_FPU] == 4);
  CHECK(scheme.operands[OPERANDS_HIGHLIGHT] == 1);
  CHECK(Readsyntaxlines("255,0,0,0,0,0,0,0,0,0,0,0,0,0", "2,0", scheme));
  CHECK(scheme.commands[SYNTAX_PLAIN] == 0x7F);
  CHECK(scheme.operands[OPERANDS_HIGHLIGHT] == 1);  // the short operand line is ignored
}

TEST_CASE("schemes: stored fonts are clamped to what a font may be") {
  const auto font = Readfontline("40,-40,1000,0,0,0,255,0,48,9");
  REQUIRE(font);
  CHECK(font->height == 32);
  CHECK(font->width == -32);
  CHECK(font->weight == 900);
  CHECK(font->charset == 255);
  CHECK(font->pitchandfamily == 48);
  CHECK(font->heightadjust == 5);
  CHECK(Formatfontline(*font).view() == "32,-32,900,0,0,0,255,0,48,5");
  CHECK(!Readfontline("9,6,700,0,0,0,255,0,48"));
  CHECK(!Readfontline(""));
}

TEST_CASE("schemes: a line is never less than a pixel high") {
  CHECK(Measuredlineheight(9, 1) == 10);
  CHECK(Measuredlineheight(12, -5) == 7);
  CHECK(Measuredlineheight(3, -5) == 1);
  CHECK(Measuredlineheight(0, 0) == 1);
  CHECK(Validfont(11) == FONT_MAIN);
  CHECK(Validfont(-1) == FONT_MAIN);
  CHECK(Validfont(4) == 4);
}
