/*
 * Keeps the selection that the scheme pages work on and does the arithmetic behind their colour
 * grids, without touching a window. A click goes through Gridcellat, which turns a point into a
 * cell, and then Gridpick, which folds that cell into the edited value; Gridcurrent goes the other
 * way and finds the cell to mark. The five indices start at -1, so Starteditindices has to run
 * before they are used to index a table.
 */
#include "framework/schemes/editing.h"

#include <algorithm>
#include <cstdio>

int gEditfont = -1;
int gEditscheme = -1;
int gEdithighlight = -1;
int gEditelement = -1;
int gEditschemecolour = -1;

namespace {

constexpr int kGridcolumns = 4;
constexpr int kTextcolours = 16;
constexpr int kWeightnormal = 400;
constexpr int kWeightbold = 700;
constexpr int kCharsetansi = 0;
constexpr int kCharsetoem = 255;

}  // namespace

void Starteditindices(int defaultfont, int defaultcolours, int defaulthighlighting) {
  if (gEditfont < 0) gEditfont = std::clamp(defaultfont, 0, USERFONTS - 1);
  if (gEditscheme < 0) gEditscheme = std::clamp(defaultcolours, 0, COLOURSCHEMES - 1);
  // The lower bound is 1, so a default of 0 (no highlighting) opens the editor on scheme 1.
  if (gEdithighlight < 0) gEdithighlight = std::clamp(defaulthighlighting, 1, SYNTAXSCHEMES - 1);
  if (gEditelement < 0) gEditelement = 0;
  if (gEditschemecolour < 0) gEditschemecolour = 0;
}

int32_t& Colourword(Syntaxscheme& scheme, int element) {
  element = std::clamp(element, 0, 2 * SYNTAXWORDS - 1);
  return element < SYNTAXWORDS ? scheme.commands[element] : scheme.operands[element - SYNTAXWORDS];
}

int Gridrows(int kind) {
  switch (kind) {
    case GRID_SCHEME: return 5;
    case GRID_TEXT: return 4;
    default: return 2;
  }
}

int Gridcells(int kind) {
  switch (kind) {
    case GRID_SCHEME: return PALETTE_COLOURS;
    case GRID_TEXT: return kTextcolours;
    default: return BACKGROUNDSLOTS;
  }
}

int Gridcurrent(int kind, int value) {
  switch (kind) {
    case GRID_SCHEME: return value;
    case GRID_TEXT: return value & COLOURWORD_TEXT;
    default: return (value & COLOURWORD_BACKSLOT) >> COLOURWORD_BACKSHIFT;
  }
}

int Gridpick(int kind, int value, int index) {
  if (index < 0 || index >= Gridcells(kind)) return value;
  switch (kind) {
    case GRID_SCHEME: return index;
    case GRID_TEXT: return (value & ~COLOURWORD_TEXT) | index;
    // Picking cell 2 for 0x7C gives 0x2C: the text colour in the low four bits stays and the slot
    // above it is replaced.
    default: return (value & COLOURWORD_TEXT) | (index << COLOURWORD_BACKSHIFT);
  }
}

int Gridcellat(int kind, int x, int y, int width, int height) {
  const int rows = Gridrows(kind);
  // The 3 pixels are the closing frame, left out here just as Paintgrid does. At width 83 a cell
  // is 20 wide, and x = 82 gives column 4, which the clamp below brings back to 3. The minimum of
  // 1 avoids a division by 0.
  const int cellwidth = width < 3 ? std::max(width, 1) : std::max((width - 3) / kGridcolumns, 1);
  const int cellheight = height < 3 ? std::max(height, 1) : std::max((height - 3) / rows, 1);
  const int column = std::clamp(x / cellwidth, 0, kGridcolumns - 1);
  const int row = std::clamp(y / cellheight, 0, rows - 1);
  return row * kGridcolumns + column;
}

int Gridfit(int pixels, int cells, int edge) {
  const int frame = 2 * edge + 3;
  if (cells <= 0 || pixels <= frame) return pixels;
  // With edge 2, 4 cells and 100 pixels, the frame takes 7 and the remaining 93 round down to 92,
  // giving 99.
  return frame + (pixels - frame) / cells * cells;
}

std::string Heightadjusttext(int adjust) {
  if (adjust == 0) return " None";
  char text[32];
  std::snprintf(text, sizeof(text), " %+i %s", adjust, adjust == 1 || adjust == -1 ? "pixel" : "pixels");
  return text;
}

std::string Fontdescription(const Fontfacts& font) {
  char line[300];
  std::snprintf(line, sizeof(line), " Height\t: %i\n Width\t: %i", font.lineheight, font.charwidth);
  std::string text = line;
  if (font.weight == kWeightnormal) text += "\n Normal";
  if (font.weight == kWeightbold) text += "\n Bold";
  if (font.italic) text += "\n Italic";
  if (font.charset == kCharsetansi) text += "\n ANSI";
  if (font.charset == kCharsetoem) text += "\n OEM";
  if (!font.face.empty()) text += "\n Face\t: " + font.face;
  return text;
}
