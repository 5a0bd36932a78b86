// A dump's range as text, the same columns as the window shows, cut to the widths the user gave them and with the
// line glyphs turned into characters. The clipboard copy and the text file both come from here; only the character
// type and the glyph forms differ.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "karveth/dump.h"

// How the glyph codes of the formatter become characters.
enum Glyphform {
  GLYPHFORM_BLANK = 1,  // every glyph a blank
  GLYPHFORM_ASCII = 2,  // "-", "/", "\", "|", "[", "]", "^"
  GLYPHFORM_DOS = 3,    // the line characters of the DOS code page
};

// The lines to format and the characters each column gets (0: the column is left out).
struct Copylayout {
  std::vector<int> characters;
  uint32_t firstline = 0;  // address of the first line
  uint32_t lines = 0;      // lines that reach the end (one a byte for the walked kinds, an estimate)
  bool walked = false;     // disassembly or structure: one command or item a line
};

// The layout of a copy of [start, end) with the columns' pixel widths and the font's average character width.
Copylayout Copylayoutof(const Dumpdescriptor& dump, uint32_t start, uint32_t end, int charwidth);
// The bytes a UTF-16 copy is expected to need; 0x80000000 when the count would not fit.
uint32_t Copysizeestimate(const Dumpdescriptor& dump, const Copylayout& layout);
// The character of a glyph code in one of the forms.
char Glyphcharacter(char code, Glyphform form);

struct Copystyle {
  Glyphform glyphs = GLYPHFORM_ASCII;
  bool maskfixups = false;  // underlined hex digits (bytes of relocation fixups) become "?"
  // Conversion of a formatter text to the other character width; the length written. The formatter's texts are
  // never longer than a cell.
  std::function<int(const char* text, int length, char16_t* wide)> widen;
  std::function<int(const char16_t* wide, int length, char* text)> narrow;
};

// Formats the lines covering [start, end) one after the other and hands each, without its trailing blanks and line
// end, to `line`; a last, empty line marks the end. `progress` hears each line's address. Returns false when `line`
// refused a line (the text is then partial).
bool Formatdumprange(const Dumpdescriptor& dump, uint32_t start, uint32_t end, const Copylayout& layout,
                     const Copystyle& style, const std::function<bool(std::u16string_view)>& line,
                     const std::function<void(uint32_t)>& progress);
bool Formatdumprange(const Dumpdescriptor& dump, uint32_t start, uint32_t end, const Copylayout& layout,
                     const Copystyle& style, const std::function<bool(std::string_view)>& line,
                     const std::function<void(uint32_t)>& progress);
