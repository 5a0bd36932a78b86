/*
 * Turns the built-in and stored definitions of colours, fonts and syntax highlighting into GDI
 * objects and writes the definitions back. Buildschemes lays down the built-in values first, reads
 * the profile over them, then creates the fonts and measures them into the width and line-height
 * tables. All results live in global arrays that share their indexes, so a font's definition,
 * handle and measurements sit in the same slot. Saving works from the definitions and not from the
 * handles, so a substituted font never reaches the settings file. Releaseschemes leaves alone the
 * stock objects that stand among the created ones.
 */
#include "framework/schemes/schemesgdi.h"

#include <algorithm>
#include <cstring>

#include "engine/startup/startup.h"
#include "framework/schemes/profile.h"

COLORREF gPalette[PALETTE_COLOURS];
HBRUSH gBrushes[PALETTE_COLOURS];
HPEN gPens[PALETTE_COLOURS];
LOGFONTA gDefaultlogfonts[USERFONTS];
LOGFONTA gLogfonts[USERFONTS];
HFONT gFonts[FONTS];
int gLucidafound;
int gRasterfound;
int gTerminalfound;

namespace {

constexpr char kFontresource[] = "Dosapp.fon";
constexpr char kTerminalface[] = "Terminal";

// Runs only if the family has at least one font, so the call itself is the answer; `found` carries
// the address of the caller's flag.
int CALLBACK Fontfoundproc(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
  *reinterpret_cast<int*>(found) = 1;
  return 1;
}

// Unlike Fontfoundproc it writes the global directly and only ever sets it, so the caller clears
// gRasterfound first. Returning 1 keeps the enumeration going, as a raster font may come after
// fonts of another type.
int CALLBACK Rasterfontproc(const LOGFONTA*, const TEXTMETRICA*, DWORD fonttype, LPARAM) {
  if (fonttype & RASTER_FONTTYPE) gRasterfound = 1;
  return 1;
}

bool Familyexists(HDC dc, const char* family) {
  int found = 0;
  EnumFontFamiliesA(dc, family, reinterpret_cast<FONTENUMPROCA>(Fontfoundproc), reinterpret_cast<LPARAM>(&found));
  return found != 0;
}

void Buildpalette(HDC dc) {
  for (int i = 0; i < PALETTE_COLOURS; ++i) {
    // Brushes and pens are made from the matched colour, not the table's, so fills, lines and text
    // that use gPalette agree on the display.
    gPalette[i] = GetNearestColor(dc, kPalettevalues[i]);
    // Black and white borrow stock objects, which the system owns; the other entries are created
    // here and have to be deleted.
    if (i == PALETTE_BLACK) {
      gBrushes[i] = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
      gPens[i] = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    } else if (i == PALETTE_WHITE) {
      gBrushes[i] = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
      gPens[i] = static_cast<HPEN>(GetStockObject(WHITE_PEN));
    } else {
      gBrushes[i] = CreateSolidBrush(gPalette[i]);
      gPens[i] = CreatePen(PS_SOLID, 0, gPalette[i]);
    }
  }
}

void Readcolourschemes() {
  char key[64];
  for (int i = 0; i < COLOURSCHEMES; ++i) {
    Formattext(key, "Scheme name[%i]", i);
    const auto name = Readprofile<SCHEMENAMELEN>("Colours", key, gDefaultschemes[i].name);
    Copytext(gSchemenames[i], name.view());
    // The scheme points into the global name array, since `name` ends with this pass of the loop.
    gSchemes[i].name = gSchemenames[i];
    Formattext(key, "Scheme[%i]", i);
    // The built-in scheme goes along to fill in for single numbers outside the palette. For i = 2
    // the line comes from the key "Scheme[2]".
    Readschemeline(Readprofile("Colours", key).view(), gDefaultschemes[i], gSchemes[i]);
  }
}

LOGFONTA Stocklogfont(int stock) {
  LOGFONTA font{};
  GetObjectA(GetStockObject(stock), sizeof(font), &font);
  return font;
}

LOGFONTA Builtinfont(int height, int width, int weight, int charset, int quality, int pitchandfamily,
                     const char* face) {
  LOGFONTA font{};
  font.lfHeight = height;
  font.lfWidth = width;
  font.lfWeight = weight;
  font.lfCharSet = static_cast<BYTE>(charset);
  font.lfOutPrecision = OUT_RASTER_PRECIS;
  font.lfQuality = static_cast<BYTE>(quality);
  font.lfPitchAndFamily = static_cast<BYTE>(pitchandfamily);
  Copytext(font.lfFaceName, face);
  return font;
}

// Gives every user font a complete definition, so that a settings file without font lines still
// yields usable fonts. Needs gLucidafound, which decides whether the Lucida slot gets its own face
// or a copy of the OEM fixed font.
void Setdefaultfonts() {
  std::fill(std::begin(gHeightadjust), std::end(gHeightadjust), 0);
  std::fill(std::begin(gDefaultheightadjust), std::end(gDefaultheightadjust), 0);
  gDefaultlogfonts[FONT_OEMFIXED] = Stocklogfont(OEM_FIXED_FONT);
  gDefaultlogfonts[FONT_TERMINAL] = Builtinfont(9, 6, 700, OEM_CHARSET, 0, 0x30, kTerminalface);
  gDefaultheightadjust[FONT_TERMINAL] = 1;
  gDefaultlogfonts[FONT_SYSTEMFIXED] = Stocklogfont(SYSTEM_FIXED_FONT);
  // A positive height asks for the height of the character cell; width 0 leaves the width to the
  // font mapper.
  gDefaultlogfonts[FONT_COURIER] = Builtinfont(14, 0, 400, DEFAULT_CHARSET, PROOF_QUALITY, 5, "Courier New");
  gDefaultlogfonts[FONT_LUCIDA] = gLucidafound
                                      ? Builtinfont(10, 6, 400, DEFAULT_CHARSET, PROOF_QUALITY, 5, "Lucida Console")
                                      : gDefaultlogfonts[FONT_OEMFIXED];
  // The slots from 5 on repeat earlier definitions: 5 takes that of 1, 6 that of 2. Slot 0 is not
  // repeated.
  for (int i = 5; i < USERFONTS; ++i) gDefaultlogfonts[i] = gDefaultlogfonts[i - 4];
  std::copy(std::begin(gDefaultlogfonts), std::end(gDefaultlogfonts), gLogfonts);
  std::copy(std::begin(gDefaultheightadjust), std::end(gDefaultheightadjust), gHeightadjust);
}

}  // namespace

// Follows the choice in Setdefaultfonts: without Lucida Console that slot holds another face, so
// it must not carry the Lucida name. The index is not checked, and gLucidafound must already be
// set.
const char* Defaultfontname(int font) {
  return font == FONT_LUCIDA && !gLucidafound ? "Font 4" : gDefaultfontnames[font];
}

namespace {

void Readfonts() {
  char key[64];
  for (int i = 0; i < USERFONTS; ++i) {
    Formattext(key, "Font name[%i]", i);
    Copytext(gFontnames[i], Readprofile<SCHEMENAMELEN>("Fonts", key, Defaultfontname(i)).view());
    Formattext(key, "Font[%i]", i);
    const auto numbers = Readfontline(Readprofile("Fonts", key).view());
    // An incomplete font line leaves the whole slot built-in, face and height adjustment included;
    // only the name read above still applies.
    if (!numbers) continue;
    LOGFONTA& font = gLogfonts[i];
    // These four fields are not part of the stored line. They are set here because the definition
    // being overwritten may come from a stock font with other values.
    font.lfEscapement = 0;
    font.lfOrientation = 0;
    font.lfOutPrecision = OUT_RASTER_PRECIS;
    font.lfClipPrecision = 0;
    font.lfHeight = numbers->height;
    font.lfWidth = numbers->width;
    font.lfWeight = numbers->weight;
    font.lfItalic = numbers->italic;
    font.lfUnderline = numbers->underline;
    font.lfStrikeOut = numbers->strikeout;
    font.lfCharSet = numbers->charset;
    font.lfQuality = numbers->quality;
    font.lfPitchAndFamily = numbers->pitchandfamily;
    gHeightadjust[i] = numbers->heightadjust;
    Formattext(key, "Face name[%i]", i);
    Copytext(std::span(font.lfFaceName, 32), Readprofile("Fonts", key).view());
  }
}

}  // namespace

// The 6x9 "Terminal" raster face is not everywhere (there is none under Wine, where its substitute is too small to
// read). A definition that asks for it gets the stock OEM fixed font's in its place, which is of the same kind: a
// fixed-pitch face of the OEM character set. The definition itself stays as the user made it.
HFONT Createuserfont(const LOGFONTA& font) {
  if (!gTerminalfound && Equalnocase(Fieldtext(font.lfFaceName), kTerminalface)) {
    // The whole definition is replaced, not just the face: the built-in 9 by 6 bold request then
    // gets the stock font's own height, width and weight.
    const LOGFONTA substitute = Stocklogfont(OEM_FIXED_FONT);
    return CreateFontIndirectA(&substitute);
  }
  return CreateFontIndirectA(&font);
}

namespace {

// Prefers a created copy of the stock font, which its slot owns like any other font, and hands out
// the stock object itself only if creation fails.
HFONT Fallbackfont() {
  const LOGFONTA oem = Stocklogfont(OEM_FIXED_FONT);
  if (HFONT font = CreateFontIndirectA(&oem)) return font;
  return static_cast<HFONT>(GetStockObject(OEM_FIXED_FONT));
}

void Createfonts() {
  for (int i = 0; i < USERFONTS; ++i) gFonts[i] = Createuserfont(gLogfonts[i]);
  // A stock font, which is why Releaseschemes passes over this slot.
  gFonts[FONT_MAIN] = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  gFonts[FONT_SYSTEMVARIABLE] = CreateFontA(13, 5, 0, 0, 400, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                            OUT_RASTER_PRECIS, 0, PROOF_QUALITY, 0, "MS Sans Serif");
  gFonts[FONT_ITALIC] = CreateFontA(14, 0, 0, 0, 400, TRUE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS, 0,
                                    PROOF_QUALITY, 0x26, nullptr);
  // Every index must hold a usable font, the first one included.
  for (HFONT& font : gFonts) {
    if (!font) font = Fallbackfont();
  }
}

// Needs the font's handle and height adjustment in place. A text height of 16 with an adjustment
// of -2 gives a line height of 14.
void Measurefontin(HDC dc, int font) {
  const HGDIOBJ previous = SelectObject(dc, gFonts[font]);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  // The previous font goes back in before the context is released, since a font still selected
  // into a context must not be deleted.
  SelectObject(dc, previous);
  // Stays at 1 even if the metrics could not be read and are still zero, so the width can be used
  // as a divisor.
  gCharwidth[font] = std::max<int>(metrics.tmAveCharWidth, 1);
  gLineheight[font] = Measuredlineheight(metrics.tmHeight, gHeightadjust[font]);
}

void Measurefonts(HDC dc) {
  gStatusfont = FONT_SYSTEMVARIABLE;
  for (int i = 0; i < FONTS; ++i) Measurefontin(dc, i);
}

void Readsyntaxschemes() {
  char commandskey[64];
  char operandskey[64];
  char namekey[64];
  for (int i = 0; i < SYNTAXSCHEMES; ++i) {
    Formattext(namekey, "Scheme name[%i]", i);
    Copytext(gSyntaxnames[i], Readprofile<SCHEMENAMELEN>("Syntax", namekey, gDefaultsyntax[i].name).view());
    // As with the colour schemes, the name must point at storage that outlives this function.
    gSyntax[i].name = gSyntaxnames[i];
    Formattext(commandskey, "Commands[%i]", i);
    Formattext(operandskey, "Operands[%i]", i);
    Readsyntaxlines(Readprofile("Syntax", commandskey).view(), Readprofile("Syntax", operandskey).view(), gSyntax[i]);
  }
}

}  // namespace

// For use after a font's handle or height adjustment has changed; an index outside the table is
// ignored.
void Measurefont(int font) {
  if (font < 0 || font >= FONTS) return;
  const HDC dc = GetDC(gMainwindow);
  Measurefontin(dc, font);
  ReleaseDC(gMainwindow, dc);
}

void Buildschemes() {
  const HDC dc = GetDC(gMainwindow);
  Buildpalette(dc);
  // Has to come before the profile is read, as the built-in names and colours are the fallback for
  // missing entries.
  Setdefaultschemes();
  Readcolourschemes();
  // The font resource is added before the families are looked up, so that faces it brings can be
  // found and used by the fonts created below.
  AddFontResourceA(kFontresource);
  gLucidafound = Familyexists(dc, "Lucida Console");
  gTerminalfound = Familyexists(dc, kTerminalface);
  gRasterfound = 0;
  EnumFontFamiliesA(dc, "MS Sans Serif", reinterpret_cast<FONTENUMPROCA>(Rasterfontproc), 0);
  // The order from here on is fixed: the definitions depend on the family flags, the profile
  // overrides the definitions, the handles are made from the result, and the measurements need the
  // handles.
  Setdefaultfonts();
  Readfonts();
  Createfonts();
  Measurefonts(dc);
  ReleaseDC(gMainwindow, dc);
  Readsyntaxschemes();
}

// Writes every slot, changed or not, so built-in definitions also come back as stored ones at the
// next start. The keys must match those the reading functions format.
void Saveschemes() {
  char key[64];
  for (int i = 0; i < COLOURSCHEMES; ++i) {
    Formattext(key, "Scheme[%i]", i);
    Writeprofile("Colours", key, Joinnumbers(gSchemes[i].colour).c_str());
    Formattext(key, "Scheme name[%i]", i);
    Writeprofile("Colours", key, gSchemenames[i]);
  }
  for (int i = 0; i < USERFONTS; ++i) {
    const LOGFONTA& font = gLogfonts[i];
    // The initialisers follow the field order of Fontnumbers, with the height adjustment last, as
    // it is kept outside the LOGFONTA.
    const Fontnumbers numbers{font.lfHeight,    static_cast<int>(font.lfWidth), static_cast<int>(font.lfWeight),
                              font.lfItalic,    font.lfUnderline,              font.lfStrikeOut,
                              font.lfCharSet,   font.lfQuality,                font.lfPitchAndFamily,
                              gHeightadjust[i]};
    Formattext(key, "Font[%i]", i);
    Writeprofile("Fonts", key, Formatfontline(numbers).c_str());
    Formattext(key, "Face name[%i]", i);
    Writeprofile("Fonts", key, Text(Fieldtext(font.lfFaceName)).c_str());
    Formattext(key, "Font name[%i]", i);
    Writeprofile("Fonts", key, gFontnames[i]);
  }
  for (int i = 0; i < SYNTAXSCHEMES; ++i) {
    Formattext(key, "Commands[%i]", i);
    Writeprofile("Syntax", key, Joinnumbers(gSyntax[i].commands).c_str());
    Formattext(key, "Operands[%i]", i);
    Writeprofile("Syntax", key, Joinnumbers(gSyntax[i].operands).c_str());
    Formattext(key, "Scheme name[%i]", i);
    Writeprofile("Syntax", key, gSyntaxnames[i]);
  }
}

// Nothing may draw with these objects any more, and none may still be selected into a device
// context.
void Releaseschemes() {
  for (int i = 0; i < FONTS; ++i) {
    if (i != FONT_MAIN && gFonts[i]) DeleteObject(gFonts[i]);
    gFonts[i] = nullptr;
  }
  // Comes after the fonts are deleted, so that none of them still uses the resource.
  RemoveFontResourceA(kFontresource);
  for (int i = 1; i < PALETTE_COLOURS; ++i) {
    // White holds a stock brush and pen that were never created here.
    if (i == PALETTE_WHITE) continue;
    DeleteObject(gBrushes[i]);
    DeleteObject(gPens[i]);
    gBrushes[i] = nullptr;
    gPens[i] = nullptr;
  }
}
