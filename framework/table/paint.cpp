// Painting a table: the column bar, then the visible rows, each cell formatted by the owner's draw callback. Every
// character sits in a fixed column of the font's average width, whatever advance the font that Windows substitutes
// would give it, so text, masks and glyphs line up.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/flags.h"
#include "engine/startup/startup.h"
#include "framework/schemes/schemesgdi.h"
#include "framework/table/cellruns.h"
#include "framework/table/layout.h"
#include "framework/table/options.h"
#include "framework/table/tablewindow.h"
#include "karveth/messages.h"

namespace {

int Paletteindex(int index) { return std::clamp(index, 0, PALETTE_COLOURS - 1); }
COLORREF Colourof(int index) { return gPalette[Paletteindex(index)]; }
HBRUSH Brushof(int index) { return gBrushes[Paletteindex(index)]; }
HPEN Penof(int index) { return gPens[Paletteindex(index)]; }

void Fill(HDC dc, int left, int top, int right, int bottom, int colour) {
  if (left >= right || top >= bottom) return;
  const RECT rect{left, top, right, bottom};
  FillRect(dc, &rect, Brushof(colour));
}

void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

void Polyline3(HDC dc, int x0, int y0, int x1, int y1, int x2, int y2) {
  const POINT points[] = {{x0, y0}, {x1, y1}, {x2, y2}};
  Polyline(dc, points, 3);
}

// The vertical extent of one row on the target, which is the screen or a one-row off-screen bitmap.
struct Rowplace {
  int top;
  int bottom;
};

// What all cells of one paint share.
struct Painter {
  HDC dc;
  const Colourscheme* scheme;
  int charwidth;
  int rowheight;
  int baseline;  // pixels from a row's bottom up to the text's baseline
  int advance[TABLE_MAXCHARS];

  int slot(int which) const { return scheme->colour[which]; }
};

struct Cellcolours {
  int text;
  int background;
};

// Where a cell's text lies vertically, which DRAWFLAG_HALFDOWN and DRAWFLAG_HALFUP move by half a row.
struct Textband {
  int cliptop;
  int clipbottom;
  int baseline;
};

Textband Bandof(const Painter& painter, Rowplace row, int flags) {
  const int h = painter.rowheight;
  Textband band{row.top, row.bottom, row.bottom - painter.baseline};
  if (Hasflag(flags, DRAWFLAG_HALFDOWN)) {
    band.cliptop = row.top + h / 2;
    band.baseline += h / 2;
  } else if (Hasflag(flags, DRAWFLAG_HALFUP)) {
    band.clipbottom = row.bottom - h / 2;
    band.baseline -= h - h / 2;
  }
  return band;
}

// The part of a row outside its text band takes the cell's background.
void Fillbeside(const Painter& painter, const Textband& band, Rowplace row, int left, int right, int background) {
  Fill(painter.dc, left, row.top, right, band.cliptop, background);
  Fill(painter.dc, left, band.clipbottom, right, row.bottom, background);
}

// Draws `count` characters from `first` in their fixed columns, filling the clip rectangle first when `opaque`.
void Drawcharacters(const Painter& painter, const char* text, bool unicode, int first, int count, int x,
                    const RECT& clip, int baseline, Cellcolours colours, bool opaque) {
  SetTextColor(painter.dc, Colourof(colours.text));
  SetBkColor(painter.dc, Colourof(colours.background));
  const UINT options = ETO_CLIPPED | (opaque ? ETO_OPAQUE : 0);
  if (count <= 0) {
    if (opaque) ExtTextOutA(painter.dc, x, baseline, options, &clip, "", 0, nullptr);
    return;
  }
  if (unicode) {
    const auto* wide = reinterpret_cast<const WCHAR*>(text) + first;
    ExtTextOutW(painter.dc, x, baseline, options, &clip, wide, count, painter.advance);
  } else {
    ExtTextOutA(painter.dc, x, baseline, options, &clip, text + first, count, painter.advance);
  }
}

Cellcolours Plaincolours(const Painter& painter, int flags) {
  Cellcolours colours{painter.slot(SLOT_TEXT), painter.slot(SLOT_BACKGROUND)};
  if (Hasflag(flags, DRAWFLAG_GREY)) {
    colours.text = painter.slot(SLOT_GREY);
  } else if (Hasflag(flags, DRAWFLAG_HILITE)) {
    colours.text = painter.slot(SLOT_HILITE);
  }
  if (Hasflag(flags, DRAWFLAG_SELECTED)) colours.background = painter.slot(SLOT_SELECTED);
  if (Hasflag(flags, DRAWFLAG_INVERSE)) {
    colours.background = painter.slot(SLOT_TEXT);
    colours.text = painter.slot(Hasflag(flags, DRAWFLAG_HILITEBK) ? SLOT_HILITE : SLOT_BACKGROUND);
  } else if (Hasflag(flags, DRAWFLAG_HILITEBK)) {
    colours = {painter.slot(SLOT_TEXT), painter.slot(SLOT_HILITE)};
  }
  return colours;
}

void Drawplaincell(const Painter& painter, const char* text, int count, int flags, Rowplace row, int left,
                   int right) {
  const Cellcolours colours = Plaincolours(painter, flags);
  const Textband band = Bandof(painter, row, flags);
  const bool transparent = Hasflag(flags, DRAWFLAG_SELECTED | DRAWFLAG_HILITEBK) && !Hasflag(flags, DRAWFLAG_INVERSE);
  const int background = transparent ? painter.slot(SLOT_CONDBREAK) : colours.background;
  Fillbeside(painter, band, row, left, right, background);
  const RECT clip{left, band.cliptop, right, band.clipbottom};
  if (transparent) Fill(painter.dc, left, band.cliptop, right, band.clipbottom, background);
  Drawcharacters(painter, text, Hasflag(flags, DRAWFLAG_UNICODE), 0, count, left + painter.charwidth / 2, clip,
                 band.baseline, colours, !transparent);
}

Cellcolours Runcolours(const Painter& painter, uint8_t attribute, int flags) {
  const bool cellselected = Hasflag(flags, DRAWFLAG_SELECTED);
  if (Hasflag(attribute, CHARATTR_COLOUR)) {
    const int slot = gBackgrounds[(attribute & CHARATTR_BACKSLOT) >> COLOURWORD_BACKSHIFT];
    const int cellbackground = painter.slot(cellselected ? SLOT_SELECTED : SLOT_BACKGROUND);
    return {attribute & CHARATTR_TEXTCOLOUR, slot == BACKGROUND_KEEP ? cellbackground : slot};
  }
  Cellcolours colours{painter.slot(SLOT_TEXT), painter.slot(SLOT_BACKGROUND)};
  if (Hasflag(attribute, CHARATTR_HILITE)) {
    colours.text = painter.slot(SLOT_HILITE);
  } else if (Hasflag(attribute, CHARATTR_GREY) || Hasflag(flags, DRAWFLAG_GREY)) {
    colours.text = painter.slot(SLOT_GREY);
  }
  if (Hasflag(attribute, CHARATTR_INVERSE)) {
    colours.background = painter.slot(SLOT_TEXT);
    if (!Hasflag(attribute, CHARATTR_HILITE)) colours.text = painter.slot(SLOT_BACKGROUND);
  } else if (Hasflag(attribute, CHARATTR_HILITEBK)) {
    colours = {painter.slot(SLOT_TEXT), painter.slot(SLOT_HILITE)};
  } else if (cellselected != Hasflag(attribute, CHARATTR_SELECTED)) {
    colours.background = painter.slot(SLOT_SELECTED);
  }
  return colours;
}

// The glyphs of the disassembler's jump paths; the others are separators, brackets and marks.
constexpr std::string_view kJumpglyphs = "ahdeuvijfgrszl";

// The palette slot of a glyph's pen, which its letter chooses.
int Glyphslot(char code) {
  switch (code) {
    case ' ': return SLOT_AUXILIARY;
    case 'a': case 'h': case 'd': case 'u': case 'i': case 'f': case 'r': case 'z': return SLOT_HILITE;
    case 'e': case 'v': case 'j': case 'g': case 's': return SLOT_GREY;
    case 't': case 'b': case 'c': case 'l': return SLOT_CONDBREAK;
    default: return SLOT_TEXT;
  }
}

// Where a glyph is drawn: the left edge, top, bottom and middle of its cell, and the character width and height.
struct Glyphcell {
  HDC dc;
  int left, top, bottom, middle, width, height;
};

// A small right-pointing arrowhead, two to five pixels right of the cell's left edge.
void Arrowhead(const Glyphcell& cell, int y) {
  for (int k = 0; k < 4; ++k) Line(cell.dc, cell.left + 2 + k, y - 3 + k, cell.left + 2 + k, y + 4 - k);
}

// The separators, brackets of procedures and loops, and the marks of the dump and the stack.
void Drawbracket(const Glyphcell& cell, char code, int textcolour) {
  const auto [dc, L, T, B, M, w, h] = cell;
  switch (code) {
    case ' ': Line(dc, L + w - 1, T, L + w - 1, B); break;
    case '.': Fill(dc, L, T + h / 2, L + 2, T + h / 2 + 2, textcolour); break;
    case '<': Line(dc, L, M, L + 2 * w / 3 + 2, M); break;
    case 'B':
    case 't':
      Polyline3(dc, L + w - 1, T + h / 2 - 1, L, T + h / 2 - 1, L, B);
      Polyline3(dc, L + w - 1, T + h / 2, L + 1, T + h / 2, L + 1, B);
      break;
    case 'E':
      Polyline3(dc, L, T, L, T + h / 2 + 1, L + w, T + h / 2 + 1);
      Polyline3(dc, L + 1, T, L + 1, T + h / 2, L + w, T + h / 2);
      break;
    case 'I':
    case 'b':
      Line(dc, L, T, L, B);
      Line(dc, L + 1, T, L + 1, B);
      break;
    case 'J':
    case 'c':
      Line(dc, L, T, L, B);
      Line(dc, L + 1, T, L + 1, B);
      Arrowhead(cell, T + h / 2);
      break;
    case 'K':
      Line(dc, L, T, L, B);
      Line(dc, L + 1, T, L + 1, B);
      Line(dc, L + 2, T + h / 2 + 1, L + w, T + h / 2 + 1);
      Line(dc, L + 2, T + h / 2, L + w, T + h / 2);
      break;
    case 'S': {
      const POINT outer[] = {{L + w, T + 1}, {L, T + 1}, {L, B - 2}, {L + w, B - 2}};
      const POINT inner[] = {{L + w, T + 2}, {L + 1, T + 2}, {L + 1, B - 3}, {L + w, B - 3}};
      Polyline(dc, outer, 4);
      Polyline(dc, inner, 4);
      break;
    }
    case 'T':
      Polyline3(dc, L, T, L, T + 2, L + w, T + 2);
      Polyline3(dc, L + 1, T, L + 1, T + 1, L + w, T + 1);
      Polyline3(dc, L + w - 1, B - 3, L, B - 3, L, B);
      Polyline3(dc, L + w - 1, B - 2, L + 1, B - 2, L + 1, B);
      break;
    case 'D': Polyline3(dc, L, B - w / 3 - 3, L + w / 3, B - 3, L + 2 * w / 3 + 1, B - w / 3 - 4); break;
    case 'U': Polyline3(dc, L, T + w / 3 + 2, L + w / 3, T + 2, L + 2 * w / 3 + 1, T + w / 3 + 3); break;
    default: break;
  }
}

// The arrow at the right edge where a jump path enters its destination.
void Pathhead(const Glyphcell& cell, int y) {
  const int right = cell.left + cell.width - 1;
  Line(cell.dc, right, y, right - 3, y - 3);
  Line(cell.dc, right, y, right - 3, y + 3);
}

// The jump paths of the disassembler, each ending in an arrow where a path enters its destination.
void Drawjumppath(const Glyphcell& cell, char code) {
  const auto [dc, L, T, B, M, w, h] = cell;
  const int branch = L + 2 * w / 3;
  switch (code) {
    case 'a':
      Line(dc, L + 1, T, L + 1, B);
      Polyline3(dc, L + 2, M - 1, L + 3, M, branch + 1, M);
      break;
    case 'h':
      Line(dc, L + 1, T, L + 1, B);
      Polyline3(dc, L + 2, M + 1, L + 3, M, branch + 1, M);
      break;
    case 'd':
    case 'e': {
      const POINT path[] = {{branch, M}, {L + 2, M}, {L + 1, M + 1}, {L + 1, B}};
      Polyline(dc, path, 4);
      break;
    }
    case 'u':
    case 'v': {
      const POINT path[] = {{branch, M}, {L + 2, M}, {L + 1, M - 1}, {L + 1, T - 1}};
      Polyline(dc, path, 4);
      break;
    }
    case 'i':
    case 'j': Line(dc, L + 1, T, L + 1, B); break;
    case 'f':
    case 'g':
    case 'r':
    case 's':
    case 'z': {
      if (code != 'r' && code != 's') {
        const POINT down[] = {{L + 1, T}, {L + 1, M - 1}, {L + 2, M}, {L + w, M}};
        Polyline(dc, down, 4);
      }
      if (code == 'r' || code == 's' || code == 'z') {
        const POINT up[] = {{L + 1, B}, {L + 1, M + 1}, {L + 2, M}, {L + w, M}};
        Polyline(dc, up, 4);
      }
      Pathhead(cell, M);
      break;
    }
    case 'l':
      Line(dc, L, T, L, M);
      Line(dc, L + 1, T, L + 1, M);
      Arrowhead(cell, M);
      break;
    default: break;
  }
}

void Drawglyph(const Painter& painter, char code, int L, int T, int B) {
  const Glyphcell cell{painter.dc, L, T, B, (T + B) / 2, painter.charwidth, B - T};
  const HGDIOBJ previous = SelectObject(painter.dc, Penof(painter.slot(Glyphslot(code))));
  if (kJumpglyphs.find(code) != std::string_view::npos)
    Drawjumppath(cell, code);
  else
    Drawbracket(cell, code, painter.slot(SLOT_TEXT));
  SelectObject(painter.dc, previous);
}

// The cell's characters with every glyph shown as a blank.
void Blankglyphs(char* text, bool unicode, const uint8_t* mask, int count) {
  for (int i = 0; i < count; ++i) {
    if (!Isglyph(mask[i])) continue;
    if (unicode) {
      reinterpret_cast<WCHAR*>(text)[i] = L' ';
    } else {
      text[i] = ' ';
    }
  }
}

void Drawmaskedcell(const Painter& painter, char* text, const uint8_t* mask, int count, int flags, bool nomargin,
                    Rowplace row, int left, int right) {
  const bool unicode = Hasflag(flags, DRAWFLAG_UNICODE);
  const bool selected = Hasflag(flags, DRAWFLAG_SELECTED);
  const int cellbackground = painter.slot(selected ? SLOT_SELECTED : SLOT_BACKGROUND);
  const Textband band = Bandof(painter, row, flags);
  Fillbeside(painter, band, row, left, right, cellbackground);
  if (count <= 0) {
    Fill(painter.dc, left, band.cliptop, right, band.clipbottom, cellbackground);
    return;
  }
  char glyphcodes[TABLE_MAXCHARS];
  for (int i = 0; i < count; ++i) {
    glyphcodes[i] = unicode ? static_cast<char>(reinterpret_cast<const WCHAR*>(text)[i]) : text[i];
  }
  Blankglyphs(text, unicode, mask, count);
  const int w = painter.charwidth;
  const int origin = left + w / 2;
  if (!nomargin) {
    Fill(painter.dc, left, band.cliptop, origin, band.clipbottom, Runcolours(painter, mask[0], flags).background);
  }
  int filled = nomargin ? left : origin;
  for (int first = 0; first < count && filled < right;) {
    const int length = Runlength(std::span(mask, count), first);
    const uint8_t attribute = Runattribute(mask[first]);
    const bool last = first + length >= count;
    const bool colour = Hasflag(attribute, CHARATTR_COLOUR);
    const bool underline = !colour && Hasflag(attribute, CHARATTR_UNDERLINE);
    const bool selectedrun = !colour && selected != Hasflag(attribute, CHARATTR_SELECTED);
    int end = std::min(origin + (first + length) * w, right);
    if (last && !colour && !((underline || selectedrun) && !Hasflag(flags, DRAWFLAG_EXTEND))) end = right;
    const RECT clip{filled, band.cliptop, end, band.clipbottom};
    Drawcharacters(painter, text, unicode, first, length, origin + first * w, clip, band.baseline,
                   Runcolours(painter, attribute, flags), true);
    if (underline) {
      const HGDIOBJ previous = SelectObject(painter.dc, Penof(painter.slot(SLOT_GREY)));
      Line(painter.dc, filled, row.bottom - 2, end, row.bottom - 2);
      SelectObject(painter.dc, previous);
    }
    if (Isglyph(mask[first])) Drawglyph(painter, glyphcodes[first], origin + first * w, row.top, row.bottom);
    filled = std::max(filled, end);
    first += length;
  }
  Fill(painter.dc, filled, band.cliptop, right, band.clipbottom, cellbackground);
}

// The column bar across the top.
void Paintbar(HDC dc, const Tablewindow& table, int clientwidth) {
  const Columnbar& bar = table.bar;
  const int font = Validfont(bar.font);
  const int height = Barheight(table);
  const int w = gCharwidth[font];
  const HGDIOBJ previousfont = SelectObject(dc, gFonts[font]);
  SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  const int baseline = height - 2 - gHeightadjust[font] / 2 - metrics.tmDescent;
  const bool realsort = table.rows.sortcallback && table.rows.sortcallback != SORT_ROWNUMBERS;
  const int sortcolumn = realsort ? table.rows.criterion : -1;
  int x = -table.shift;
  for (int i = 0; i < Columncount(bar) && x < clientwidth; ++i) {
    const int width = bar.width[i];
    const uint8_t mode = bar.mode[i];
    const int right = x + width;
    if (width <= 0 || right <= 0) {
      x = right;
      continue;
    }
    const bool flat = Hasflag(mode, COLUMNMODE_FLAT);
    const bool grey = Hasflag(mode, COLUMNMODE_GREY);
    const bool pressed = Hasflag(mode, COLUMNMODE_PRESSED) && !grey;
    const bool cream = i == sortcolumn && gHighlightsortedcolumn && !flat;
    Fill(dc, x, 0, right - 1, height - 1, cream ? PALETTE_CREAM : PALETTE_LIGHTGREY);
    if (flat) {
      SelectObject(dc, gPens[PALETTE_WHITE]);
      Line(dc, x, 0, right - 1, 0);
    } else if (pressed) {
      SelectObject(dc, gPens[PALETTE_DARKGREY]);
      Polyline3(dc, x, height - 2, x, 0, right - 1, 0);
    } else {
      SelectObject(dc, gPens[PALETTE_WHITE]);
      Polyline3(dc, x, height - 2, x, 0, right - 1, 0);
      SelectObject(dc, gPens[PALETTE_DARKGREY]);
      Polyline3(dc, x + 1, height - 2, right - 2, height - 2, right - 2, 0);
    }
    SelectObject(dc, gPens[PALETTE_BLACK]);
    Line(dc, right - 1, 0, right - 1, height);
    char title[TEXTLEN];
    const int length = Copytext(title, Textorempty(bar.title[i]));
    std::replace(title, title + length, '$', ' ');
    SetTextColor(dc, gPalette[grey ? PALETTE_DARKGREY : PALETTE_BLACK]);
    const RECT clip{x + 1, 1, right - 2, height - 2};
    const int offset = pressed ? 1 : 0;
    ExtTextOutA(dc, x + w / 2 + offset, baseline + offset, ETO_CLIPPED, &clip, title, length, nullptr);
    x = right;
  }
  if (x < clientwidth) {
    Fill(dc, std::max(x, 0), 0, clientwidth, height - 1, PALETTE_LIGHTGREY);
    SelectObject(dc, gPens[PALETTE_WHITE]);
    Line(dc, std::max(x, 0), 0, clientwidth, 0);
  }
  SelectObject(dc, gPens[PALETTE_BLACK]);
  Line(dc, 0, height - 1, clientwidth, height - 1);
  SelectObject(dc, previousfont);
}

struct Rowcontext {
  Tablewindow* table;
  Drawcallback* callback;
  Painter* painter;
  int clientwidth;
};

// Draws the cells of one row from the left.
void Paintrow(const Rowcontext& context, void* item, bool selectedrow, Rowplace place) {
  Tablewindow& table = *context.table;
  const Painter& painter = *context.painter;
  char text[TABLE_TEXTSIZE];
  uint8_t mask[TABLE_MAXCHARS] = {};
  int x = -table.shift;
  for (int column = 0; column < Columncount(table.bar) && x < context.clientwidth; ++column) {
    const int width = table.bar.width[column];
    const int right = x + width;
    if (width <= TABLE_NARROWCOLUMN) {
      Fill(painter.dc, x, place.top, right, place.bottom, painter.slot(SLOT_AUXILIARY));
      x = right;
      continue;
    }
    if (right <= 0) {
      x = right;
      continue;
    }
    int flags = 0;
    const int count = std::clamp(context.callback(text, reinterpret_cast<char*>(mask), &flags, item, column), 0,
                                 int{TABLE_MAXCHARS});
    const bool columnselected = !Hasflag(table.mode, TABLEMODE_COLUMNSELECT) || column == table.selectedcolumn;
    if (selectedrow && columnselected && !Hasflag(flags, DRAWFLAG_HILITEBK)) flags |= DRAWFLAG_SELECTED;
    if (Hasflag(flags, DRAWFLAG_MASK) && !Hasany(flags, DRAWFLAG_INVERSE | DRAWFLAG_HILITEBK)) {
      Drawmaskedcell(painter, text, mask, count, flags, Hasflag(table.bar.mode[column], COLUMNMODE_NOMARGIN), place,
                     x, right - 1);
    } else {
      Drawplaincell(painter, text, count, flags, place, x, right - 1);
    }
    const HGDIOBJ previous = SelectObject(painter.dc, Penof(painter.slot(SLOT_LINE)));
    Line(painter.dc, right - 1, place.top, right - 1, place.bottom);
    SelectObject(painter.dc, previous);
    x = right;
  }
  Fill(painter.dc, std::max(x, 0), place.top, context.clientwidth, place.bottom, painter.slot(SLOT_BACKGROUND));
}

// Continues the columns through the rows' area that no row covers.
void Paintbelow(const Tablewindow& table, const Painter& painter, int clientwidth, int top, int bottom) {
  if (top >= bottom) return;
  int x = -table.shift;
  for (int column = 0; column < Columncount(table.bar) && x < clientwidth; ++column) {
    const int right = x + table.bar.width[column];
    if (table.bar.width[column] <= TABLE_NARROWCOLUMN) {
      Fill(painter.dc, x, top, right, bottom, painter.slot(SLOT_AUXILIARY));
    } else {
      Fill(painter.dc, x, top, right - 1, bottom, painter.slot(SLOT_BACKGROUND));
      const HGDIOBJ previous = SelectObject(painter.dc, Penof(painter.slot(SLOT_LINE)));
      Line(painter.dc, right - 1, top, right - 1, bottom);
      SelectObject(painter.dc, previous);
    }
    x = right;
  }
  Fill(painter.dc, std::max(x, 0), top, clientwidth, bottom, painter.slot(SLOT_BACKGROUND));
}

// An off-screen row, when "Snow-free drawing" asks for one.
struct Rowbuffer {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;

  ~Rowbuffer() {
    if (dc) SelectObject(dc, previous);
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
  }
  bool make(HDC screen, int width, int height) {
    dc = CreateCompatibleDC(screen);
    bitmap = dc ? CreateCompatibleBitmap(screen, std::max(width, 1), std::max(height, 1)) : nullptr;
    if (!bitmap) return false;
    previous = SelectObject(dc, bitmap);
    return true;
  }
};

void Preparetext(HDC dc, int font) {
  SelectObject(dc, gFonts[font]);
  SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
  SetBkMode(dc, TRANSPARENT);
}

}  // namespace

extern "C" int Painttable(HWND window, Tablewindow* table, Drawcallback* drawcallback) {
  if (table && window) Tablefunction(table, window, TWM_SCROLLBARS, 0, 0);
  PAINTSTRUCT paint;
  const HDC screen = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  const int clientwidth = client.right;
  const int clientheight = client.bottom;
  if (table) table->drawcallback = drawcallback;
  const bool nodata = table && Hasflag(table->mode, TABLEMODE_NODATA);
  if (!table || !drawcallback || (!table->rows.items && !nodata)) {
    Fill(screen, 0, 0, clientwidth, clientheight, Schemeof(gDefaultcolours).colour[SLOT_BACKGROUND]);
    return EndPaint(window, &paint);
  }
  const HGDIOBJ savedfont = SelectObject(screen, GetStockObject(SYSTEM_FONT));
  const HGDIOBJ savedpen = SelectObject(screen, GetStockObject(BLACK_PEN));
  const int barheight = Barheight(*table);
  if (barheight > 0 && paint.rcPaint.top < barheight) Paintbar(screen, *table, clientwidth);

  // Rows never draw over the bar, not even the last row of a reversed table, which is cut at its top.
  IntersectClipRect(screen, 0, barheight, clientwidth, clientheight);
  const int font = Tablefontof(*table);
  Painter painter{screen, &Schemeof(table->colours), Charwidth(*table), Rowheight(*table), 0, {}};
  std::fill(std::begin(painter.advance), std::end(painter.advance), painter.charwidth);
  Preparetext(screen, font);
  TEXTMETRICA metrics{};
  GetTextMetricsA(screen, &metrics);
  painter.baseline = gHeightadjust[font] / 2 + metrics.tmDescent;

  Rowbuffer buffer;
  if (gSnowfree) {
    if (buffer.make(screen, clientwidth, painter.rowheight)) {
      Preparetext(buffer.dc, font);
    } else {
      Message(0, "ATTENTION, snow-free drawing is not possible!");
      gSnowfree = 0;
    }
  }
  const HDC target = buffer.bitmap ? buffer.dc : screen;

  const int h = painter.rowheight;
  if (nodata) {
    table->rows.count = std::max((clientheight - barheight + h - 1) / h, 0);
    table->firstrow = 0;
  } else {
    Sortsorteddata(&table->rows, table->rows.criterion);
    table->firstrow = std::clamp(table->firstrow, 0, std::max(table->rows.count - 1, 0));
  }
  const bool reverse = Hasflag(table->mode, TABLEMODE_REVERSE);
  const Rowcontext context{table, drawcallback, &painter, clientwidth};
  int covered = reverse ? clientheight : barheight;  // the rows' area is painted up to here
  // The draw callback of a table without sorted data may take the count as its sign that a paint begins and clear
  // it, so the rows are counted here and the count is put back afterwards.
  const int rows = table->rows.count;
  for (int row = nodata ? 0 : table->firstrow; row < rows; ++row) {
    const int offset = (row - (nodata ? 0 : table->firstrow)) * h;
    const Rowplace onscreen = reverse ? Rowplace{clientheight - offset - h, clientheight - offset}
                                      : Rowplace{barheight + offset, barheight + offset + h};
    if (reverse ? onscreen.bottom <= barheight : onscreen.top >= clientheight) break;
    covered = reverse ? onscreen.top : onscreen.bottom;
    if (onscreen.bottom <= paint.rcPaint.top || onscreen.top >= paint.rcPaint.bottom) continue;
    void* item = nullptr;
    if (nodata) {
      table->firstrow = row;
      item = table;
    } else {
      item = Getsortedbyselection(&table->rows, row);
    }
    const bool selected = !nodata && row == table->rows.selectedrow;
    painter.dc = target;
    if (target == screen) {
      if (item) Paintrow(context, item, selected, onscreen);
      else Paintbelow(*table, painter, clientwidth, onscreen.top, onscreen.bottom);
      continue;
    }
    if (item) Paintrow(context, item, selected, {0, h});
    else Paintbelow(*table, painter, clientwidth, 0, h);
    // A reversed table's last row is cut at the bar.
    const int top = std::max(onscreen.top, barheight);
    BitBlt(screen, 0, top, clientwidth, onscreen.bottom - top, target, 0, top - onscreen.top, SRCCOPY);
  }
  if (nodata) {
    table->firstrow = 0;
    table->rows.count = rows;
  }
  painter.dc = screen;
  if (reverse) {
    Paintbelow(*table, painter, clientwidth, barheight, covered);
  } else {
    Paintbelow(*table, painter, clientwidth, covered, clientheight);
  }
  SelectObject(screen, savedpen);
  SelectObject(screen, savedfont);
  return EndPaint(window, &paint);
}
