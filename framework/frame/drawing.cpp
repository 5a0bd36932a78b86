#include "framework/frame/drawing.h"

#include <iterator>

namespace {

constexpr COLORREF kPalette[] = {
    RGB(0, 0, 0),       RGB(0, 0, 128),     RGB(0, 128, 0),     RGB(0, 128, 128),   RGB(128, 0, 0),
    RGB(128, 0, 128),   RGB(128, 128, 0),   RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 255),
    RGB(0, 255, 0),     RGB(0, 255, 255),   RGB(255, 0, 0),     RGB(255, 0, 255),   RGB(255, 255, 0),
    RGB(255, 255, 255), RGB(192, 220, 192), RGB(166, 202, 240), RGB(255, 251, 240), RGB(160, 160, 164),
};
constexpr int kColours = static_cast<int>(std::size(kPalette));

HBRUSH gBrushes[kColours];
HPEN gPens[kColours];
HFONT gFont;
int gLineheight, gCharwidth;

int Clampindex(int index) { return index >= 0 && index < kColours ? index : 0; }

void Measure() {
  if (gFont) return;
  gFont = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
  if (!gFont) gFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, gFont);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  gLineheight = metrics.tmHeight > 0 ? metrics.tmHeight : 13;
  gCharwidth = metrics.tmAveCharWidth > 0 ? metrics.tmAveCharWidth : 6;
}

}  // namespace

COLORREF Palettergb(int index) { return kPalette[Clampindex(index)]; }

HBRUSH Palettebrush(int index) {
  index = Clampindex(index);
  if (!gBrushes[index]) gBrushes[index] = CreateSolidBrush(kPalette[index]);
  return gBrushes[index];
}

HPEN Palettepen(int index) {
  index = Clampindex(index);
  if (!gPens[index]) gPens[index] = CreatePen(PS_SOLID, 1, kPalette[index]);
  return gPens[index];
}

HFONT Statusfont() {
  Measure();
  return gFont;
}

int Statuslineheight() {
  Measure();
  return gLineheight;
}

int Statuscharwidth() {
  Measure();
  return gCharwidth;
}

void Releasedrawing() {
  for (HBRUSH& brush : gBrushes) {
    if (brush) DeleteObject(brush);
    brush = nullptr;
  }
  for (HPEN& pen : gPens) {
    if (pen) DeleteObject(pen);
    pen = nullptr;
  }
  if (gFont) DeleteObject(gFont);
  gFont = nullptr;
}
