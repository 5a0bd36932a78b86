/*
 * Carries out the edits of the scheme pages on the live tables of fonts, colour schemes and
 * highlighting schemes. Buttons and lists arrive through Editscheme, while the colour grids are a
 * window class of their own that paints itself and writes a clicked colour straight into the
 * selected scheme. Both work on whatever the gEdit indices point at, so those must be set before a
 * grid is painted or an action runs. A grid click repaints the program's windows itself; after
 * Editscheme that is left to the caller.
 */
#include "framework/schemes/editors.h"

#include <windows.h>
// after windows.h, which it needs
#include <commdlg.h>

#include <algorithm>
#include <cstring>

#include "base/text.h"
#include "engine/settings/options.h"
#include "engine/startup/startup.h"
#include "framework/options/options.h"
#include "framework/schemes/schemes.h"
#include "framework/schemes/schemesgdi.h"
#include "karveth/dialogs.h"
#include "karveth/names.h"
#include "karveth/table.h"

const char kColourgridclass[] = "ACOLORSEL";

namespace {

constexpr int kGridcolumns = 4;
constexpr int kGridinset = 3;   // pixels of frame around each cell's colour
constexpr int kCrossreach = 5;  // the cross of the "keep background" cell
constexpr int kSmallestpoint = 1, kLargestpoint = 24;

int Gridkindof(HWND grid) { return static_cast<int>(GetWindowLongA(grid, 0)); }

// The value a grid edits, by reference.
int Gridvalue(int kind) {
  if (kind == GRID_SCHEME) return gSchemes[gEditscheme].colour[gEditschemecolour];
  return Colourword(gSyntax[gEdithighlight], gEditelement);
}
// A colour word is masked before it is stored, the same limit that Readsyntaxlines puts on words
// it reads.
void Setgridvalue(int kind, int value) {
  if (kind == GRID_SCHEME)
    gSchemes[gEditscheme].colour[gEditschemecolour] = value;
  else
    Colourword(gSyntax[gEdithighlight], gEditelement) = value & COLOURWORD_MASK;
}

// A background cell is a slot number that gBackgrounds turns into a palette index. BACKGROUND_KEEP
// stands for no colour, so it is shown light grey and Paintgrid adds the cross.
HBRUSH Cellbrush(int kind, int index) {
  if (kind != GRID_BACK) return gBrushes[index];
  const int palette = gBackgrounds[index];
  return palette == BACKGROUND_KEEP ? gBrushes[PALETTE_LIGHTGREY] : gBrushes[palette];
}

void Paintgrid(HWND grid) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(grid, &paint);
  const int kind = Gridkindof(grid);
  RECT client;
  GetClientRect(grid, &client);
  FillRect(dc, &client, gBrushes[PALETTE_BLACK]);
  const int rows = Gridrows(kind);
  const int cellwidth = (client.right - kGridinset) / kGridcolumns;
  const int cellheight = (client.bottom - kGridinset) / rows;
  const int current = Gridcurrent(kind, Gridvalue(kind));
  for (int index = 0; index < Gridcells(kind); index++) {
    const int row = index / kGridcolumns, column = index % kGridcolumns;
    // Neighbouring cells share their 3 pixel frame. With cells 20 wide, cell 0 covers 0 to 23 and
    // cell 1 starts at 20, but its colour starts at 23. The white frame of the current cell
    // therefore survives the painting of the cells after it.
    RECT cell{cellwidth * column, cellheight * row, cellwidth * column + cellwidth + kGridinset,
              cellheight * row + cellheight + kGridinset};
    if (index == current) FillRect(dc, &cell, gBrushes[PALETTE_WHITE]);
    InflateRect(&cell, -kGridinset, -kGridinset);
    FillRect(dc, &cell, Cellbrush(kind, index));
    if (kind == GRID_BACK && gBackgrounds[index] == BACKGROUND_KEEP) {
      const int x = (cell.left + cell.right) / 2, y = (cell.top + cell.bottom) / 2;
      const HGDIOBJ previous = SelectObject(dc, gPens[PALETTE_BLACK]);
      MoveToEx(dc, x - kCrossreach, y - kCrossreach, nullptr);
      // LineTo leaves out its end point, so the extra pixel makes both arms of the cross equally
      // long.
      LineTo(dc, x + kCrossreach + 1, y + kCrossreach + 1);
      MoveToEx(dc, x + kCrossreach, y - kCrossreach, nullptr);
      LineTo(dc, x - kCrossreach - 1, y + kCrossreach + 1);
      SelectObject(dc, previous);
    }
  }
  EndPaint(grid, &paint);
}

LRESULT CALLBACK Colourgridproc(HWND grid, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: Paintgrid(grid); return 0;
    case WM_LBUTTONDOWN: {
      const int kind = Gridkindof(grid);
      RECT client;
      GetClientRect(grid, &client);
      // Mouse coordinates are signed 16-bit values. Without the casts a negative one would become
      // a large number and clamp to the last column or row instead of the first.
      const int index = Gridcellat(kind, static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)),
                                   client.right, client.bottom);
      Setgridvalue(kind, Gridpick(kind, Gridvalue(kind), index));
      // No erasing is needed, since Paintgrid fills the whole client area first.
      InvalidateRect(grid, nullptr, FALSE);
      Repaintwindows();
      return 0;
    }
  }
  return DefWindowProcA(grid, message, wparam, lparam);
}

// Puts a new font in place of the edited one; false when it cannot be made, which keeps the current font.
bool Replacefont(int font, const LOGFONTA& definition) {
  // The new font is made before the old one is deleted, so a failure leaves handle and definition
  // as they were. Measuring is left to the callers, which must do it after a success.
  const HFONT made = Createuserfont(definition);
  if (!made) return false;
  if (gFonts[font]) DeleteObject(gFonts[font]);
  gFonts[font] = made;
  gLogfonts[font] = definition;
  return true;
}

bool Changefont(HWND owner) {
  // The chooser works on a copy, so cancelling leaves gLogfonts unchanged.
  LOGFONTA definition = gLogfonts[gEditfont];
  CHOOSEFONTA choice{};
  choice.lStructSize = sizeof(choice);
  // Owned by the options dialog that is open, so that closing the chooser gives the activation back to it.
  choice.hwndOwner = owner ? owner : gMainwindow;
  choice.lpLogFont = &definition;
  choice.Flags =
      CF_SCREENFONTS | CF_FIXEDPITCHONLY | CF_NOVERTFONTS | CF_FORCEFONTEXIST | CF_LIMITSIZE | CF_INITTOLOGFONTSTRUCT;
  choice.rgbColors = gPalette[PALETTE_BLACK];
  choice.nSizeMin = kSmallestpoint;
  choice.nSizeMax = kLargestpoint;
  if (!ChooseFontA(&choice)) return false;
  if (!Replacefont(gEditfont, definition)) return false;
  Measurefont(gEditfont);
  return true;
}

bool Restorefont() {
  if (!Replacefont(gEditfont, gDefaultlogfonts[gEditfont])) return false;
  Copytext(gFontnames[gEditfont], Defaultfontname(gEditfont));
  gHeightadjust[gEditfont] = gDefaultheightadjust[gEditfont];
  // Measured last, when both the font and its height adjustment are back to their defaults.
  Measurefont(gEditfont);
  return true;
}

void Rename(const char* title, char* name, int nametype) {
  char text[TEXTLEN];
  Copytext(text, name);
  // The name changes only on a positive result. A plain pointer carries no length, so the span
  // supplies it: `name` must point to a buffer of SCHEMENAMELEN characters.
  if (Gettextxy(title, text, 0, nametype, gDefaultfont, -1, -1) > 0) Copytext(std::span(name, SCHEMENAMELEN), text);
}

}  // namespace

void Repaintwindows() {
  Broadcast(TWM_REDRAW, 1, 0);
  // Without RDW_INVALIDATE this paints just what is already marked invalid, so the broadcast has
  // to come first.
  if (gMdiclient) RedrawWindow(gMdiclient, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void Registercolourgrid() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSA windowclass{};
  windowclass.style = CS_OWNDC;
  windowclass.lpfnWndProc = Colourgridproc;
  // Room for the one 32-bit value that Gridkindof reads at offset 0.
  windowclass.cbWndExtra = 4;
  windowclass.hInstance = GetModuleHandleA(nullptr);
  windowclass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowclass.lpszClassName = kColourgridclass;
  // The flag is set only on success, so a failed registration is tried again at the next call.
  registered = RegisterClassA(&windowclass) != 0;
}

void Fitcolourgrid(int kind, int& width, int& height) {
  const int edge = std::max(GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE));
  height = Gridfit(height, Gridrows(kind), edge);
  width = Gridfit(width, kGridcolumns, edge);
}

std::string Editedfontdescription() {
  LOGFONTA font{};
  GetObjectA(gFonts[gEditfont], sizeof(font), &font);
  const Fontfacts facts{gLineheight[gEditfont], gCharwidth[gEditfont], static_cast<int>(font.lfWeight),
                        font.lfItalic != 0,     font.lfCharSet,        std::string(Fieldtext(font.lfFaceName))};
  return Fontdescription(facts);
}

bool Operandsedited() { return gSyntax[gEdithighlight].operands[OPERANDS_HIGHLIGHT] != 0; }

int Editedheightadjust() { return std::clamp<int>(gHeightadjust[gEditfont], -HEIGHTADJUST_LIMIT, HEIGHTADJUST_LIMIT); }

bool Editscheme(HWND owner, int type, int value) {
  switch (type) {
    case OPTION_FONTCHANGE: return Changefont(owner);
    case OPTION_HEIGHTLIST:
      // The list position counts from the lowest adjustment: 0 means -5, 5 means none and 7 means
      // +2. A position of -1, no selection, ends up as -5.
      gHeightadjust[gEditfont] = std::clamp<int>(value - HEIGHTADJUST_LIMIT, -HEIGHTADJUST_LIMIT, HEIGHTADJUST_LIMIT);
      Measurefont(gEditfont);
      return true;
    case OPTION_FONTDEFAULTS: return Restorefont();
    case OPTION_SCHEMEDEFAULTS:
      // Copies the colours alone, not the whole struct, because the scheme's name pointer must go
      // on pointing at its buffer in gSchemenames. The name text is restored separately below.
      std::copy(std::begin(gDefaultschemes[gEditscheme].colour), std::end(gDefaultschemes[gEditscheme].colour),
                gSchemes[gEditscheme].colour);
      Copytext(gSchemenames[gEditscheme], gDefaultschemes[gEditscheme].name);
      return true;
    case OPTION_HILITEDEFAULTS: {
      const Syntaxscheme& builtin = gDefaultsyntax[gEdithighlight];
      std::copy(std::begin(builtin.commands), std::end(builtin.commands), gSyntax[gEdithighlight].commands);
      std::copy(std::begin(builtin.operands), std::end(builtin.operands), gSyntax[gEdithighlight].operands);
      Copytext(gSyntaxnames[gEdithighlight], builtin.name);
      return true;
    }
    case OPTION_RENAMEFONT: Rename("Rename font", gFontnames[gEditfont], NAMETYPE_HISTFONTNAME); return true;
    case OPTION_RENAMESCHEME:
      Rename("Rename colour scheme", gSchemenames[gEditscheme], NAMETYPE_HISTSCHEMENAME);
      return true;
    case OPTION_RENAMEHILITE:
      Rename("Rename highlighting", gSyntaxnames[gEdithighlight], NAMETYPE_HISTHILITENAME);
      return true;
    case OPTION_OPERANDS: gSyntax[gEdithighlight].operands[OPERANDS_HIGHLIGHT] = value ? 1 : 0; return true;
  }
  return false;
}
