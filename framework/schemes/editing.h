// What the scheme editors of the "Appearance" dialog edit: which font, colour scheme, highlighting scheme, colour
// word and role is being edited, and the pure parts of their pages (texts of the lists, the font description, the
// colour grids' cells). The indices keep their values between dialogs; -1 until an options dialog first opens.
#pragma once

#include <cstdint>
#include <string>

#include "karveth/schemes.h"

extern int gEditfont;          // 0 .. USERFONTS-1
extern int gEditscheme;        // 0 .. COLOURSCHEMES-1
extern int gEdithighlight;     // 1 .. SYNTAXSCHEMES-1
extern int gEditelement;       // colour word: 0 .. 10 command classes, 15 .. 21 operand kinds 1 .. 7
extern int gEditschemecolour;  // role of the colour scheme, 0 .. SCHEMESLOTS-1

enum {
  EDITELEMENT_OPERANDFLAG = SYNTAXWORDS,  // the word that turns operand highlighting on
  HEIGHTADJUST_LIMIT = 5,                 // adjustments run from -5 to +5 pixels
};

// Gives the indices that are still unset their first values from the defaults.
void Starteditindices(int defaultfont, int defaultcolours, int defaulthighlighting);

// A colour word of a syntax scheme by its flat index: 0 .. 13 the command words, 14 .. 27 the operand words.
int32_t& Colourword(Syntaxscheme& scheme, int element);

// The kinds of colour grid and what a click in cell `index` does to the value edited.
enum Gridkind {
  GRID_SCHEME = 57,  // palette colours 0 .. 19 of a colour scheme's role
  GRID_TEXT = 58,    // palette colours 0 .. 15: bits 0-3 of a colour word
  GRID_BACK = 59,    // the 8 background slots: bits 4-6 of a colour word
};
int Gridrows(int kind);
int Gridcells(int kind);
// The grid cell that holds the current value.
int Gridcurrent(int kind, int value);
// The value after a click on cell `index`.
int Gridpick(int kind, int value, int index);
// The cell under a point of a client area of the given size.
int Gridcellat(int kind, int x, int y, int width, int height);
// The pixel size that makes a grid a whole number of cells, given the edge size of the frame.
int Gridfit(int pixels, int cells, int edge);

// The text of height adjustment -5 .. +5: " None", " +1 pixel", " -3 pixels".
std::string Heightadjusttext(int adjust);

// The font description of the "Fonts" page.
struct Fontfacts {
  int lineheight;
  int charwidth;
  int weight;
  bool italic;
  int charset;
  std::string face;
};
std::string Fontdescription(const Fontfacts& font);
