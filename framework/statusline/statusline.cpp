#include "framework/statusline/statusline.h"

#include <cstdarg>

#include "base/text.h"
#include "engine/session/runstate.h"
#include "engine/session/session.h"
#include "engine/startup/startup.h"
#include "framework/frame/frame.h"
#include "framework/schemes/schemesgdi.h"
#include "framework/statusline/statusstate.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/dialogs.h"
#include "karveth/dump.h"
#include "karveth/infowindows.h"
#include "karveth/log.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/opening.h"
#include "karveth/patches.h"
#include "karveth/platform.h"
#include "karveth/run.h"
#include "karveth/runtrace.h"
#include "karveth/schemes.h"
#include "karveth/session.h"
#include "karveth/threads.h"

char gPausemessage[TEXTLEN];
uint32_t gFlashexpiry;
uint32_t gHintexpiry;

namespace {

Statusstate gStatus;

constexpr int kIndicatorchars = 13;
constexpr int kTopchars = 6;
constexpr int kFrameinset = 2;

void Syncexpiries() {
  gFlashexpiry = gStatus.flashexpiry;
  gHintexpiry = gStatus.hintexpiry;
}

void Apply(const Statuschange& change) {
  Syncexpiries();
  if (change.repaint == Repaint::now) Redrawstatusmessage(1);
  else if (change.repaint == Repaint::later) Redrawstatusmessage(0);
}

void Takemessage(uint32_t address, const char* format, va_list arguments, bool isevent) {
  char text[TEXTLEN] = "";
  if (format) Formattextv(text, format, arguments);
  const Statuschange change = Setmessage(gStatus, text, format == nullptr);
  Apply(change);
  if (!change.log) return;
  Addtolist(address, LOGHILITE_NORMAL, "%.*s", static_cast<int>(change.logged.size()), change.logged.data());
  if (isevent) Copytext(gPausemessage, change.logged);
}

struct Strip {
  RECT whole;    // the strip in client coordinates
  RECT message;  // the message area's text field
  RECT top;      // the "Top" field
  RECT indicator;  // empty with the status in the toolbar
};

Strip Measurestrip(const RECT& client) {
  const int height = gLineheight[gStatusfont] + 7;
  const int charwidth = gCharwidth[gStatusfont];
  Strip strip{};
  strip.whole = {client.left, client.bottom - height, client.right, client.bottom};
  const int top = strip.whole.top + 1 + kFrameinset, bottom = strip.whole.bottom - kFrameinset;
  int right = strip.whole.right - kFrameinset;
  if (!gStatusintoolbar) {
    strip.indicator = {right - kIndicatorchars * charwidth, top, right, bottom};
    right = strip.indicator.left - 2;
  }
  strip.top = {right - kTopchars * charwidth, top, right, bottom};
  strip.message = {strip.whole.left + kFrameinset, top, strip.top.left - 2, bottom};
  return strip;
}

void Line(HDC dc, int colour, int x1, int y1, int x2, int y2) {
  SelectObject(dc, gPens[colour]);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// An etched vertical separator left of a field.
void Separator(HDC dc, const RECT& field) {
  Line(dc, PALETTE_DARKGREY, field.left - 2, field.top, field.left - 2, field.bottom);
  Line(dc, PALETTE_WHITE, field.left - 1, field.top, field.left - 1, field.bottom);
}

void Fieldtext(HDC dc, const RECT& field, std::string_view text, int colour, int background) {
  SetTextColor(dc, gPalette[colour]);
  SetBkColor(dc, gPalette[background]);
  SetBkMode(dc, OPAQUE);
  RECT inner = field;
  ExtTextOutA(dc, field.left + 3, field.top, ETO_OPAQUE | ETO_CLIPPED, &inner, text.data(),
              static_cast<UINT>(text.size()), nullptr);
}

void Paintmessagearea(HDC dc, const RECT& area) {
  switch (Visiblestatus(gStatus)) {
    case Statusview::progress: {
      const std::string_view text = gStatus.progresstext.view();
      RECT bar = area, rest = area;
      bar.right = area.left + static_cast<LONG>((area.right - area.left) * int64_t(gStatus.progress) / 1000);
      rest.left = bar.right;
      SetBkMode(dc, OPAQUE);
      SetTextColor(dc, gPalette[PALETTE_WHITE]);
      SetBkColor(dc, gPalette[PALETTE_BLACK]);
      ExtTextOutA(dc, area.left + 3, area.top, ETO_OPAQUE | ETO_CLIPPED, &bar, text.data(), UINT(text.size()),
                  nullptr);
      SetTextColor(dc, gPalette[PALETTE_BLACK]);
      SetBkColor(dc, gPalette[PALETTE_WHITE]);
      ExtTextOutA(dc, area.left + 3, area.top, ETO_OPAQUE | ETO_CLIPPED, &rest, text.data(), UINT(text.size()),
                  nullptr);
      return;
    }
    case Statusview::flash: Fieldtext(dc, area, gStatus.flash.view(), PALETTE_RED, PALETTE_YELLOW); return;
    case Statusview::hint: Fieldtext(dc, area, gStatus.hint.view(), PALETTE_BLACK, PALETTE_LIGHTGREY); return;
    case Statusview::message: Fieldtext(dc, area, gStatus.message.view(), PALETTE_BLACK, PALETTE_LIGHTGREY); return;
  }
}

}  // namespace

int Statusstripheight() { return gLineheight[gStatusfont] + 7; }

void Message(uint32_t address, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Takemessage(address, format, arguments, false);
  va_end(arguments);
}

void Eventmessage(uint32_t address, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Takemessage(address, format, arguments, true);
  va_end(arguments);
}

void Infoline(const char* format, ...) {
  char text[TEXTLEN] = "";
  va_list arguments;
  va_start(arguments, format);
  if (format) Formattextv(text, format, arguments);
  va_end(arguments);
  Apply(Setinfoline(gStatus, text));
}

void Flash(const char* format, ...) {
  char text[TEXTLEN] = "";
  va_list arguments;
  va_start(arguments, format);
  if (format) Formattextv(text, format, arguments);
  va_end(arguments);
  Apply(Setflash(gStatus, text, GetTickCount()));
}

void Progress(int permille, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const Statuschange change = Setprogress(gStatus, permille, format, arguments, GetTickCount());
  va_end(arguments);
  Apply(change);
}

void Showhint(const char* format, ...) {
  char text[TEXTLEN] = "";
  va_list arguments;
  va_start(arguments, format);
  if (format) Formattextv(text, format, arguments);
  va_end(arguments);
  Apply(Sethint(gStatus, text, format == nullptr, GetTickCount()));
}

void Clearflash() { Apply(Clearflashandhint(gStatus)); }

void Error(const char* format, ...) {
  char text[ERRORTEXTLEN] = "";
  va_list arguments;
  va_start(arguments, format);
  if (format) Formattextv(std::span(text), format, arguments);
  va_end(arguments);
  MessageBoxA(gMainwindow, text, "Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
  Animate(RUNMODE_NONE);
}

void Redrawstatusmessage(int now) {
  if (!gMainwindow) return;
  RECT client;
  GetClientRect(gMainwindow, &client);
  const Strip strip = Measurestrip(client);
  RECT area = strip.whole;
  area.right -= (gStatusintoolbar ? kTopchars : kIndicatorchars + kTopchars) * gCharwidth[gStatusfont];
  InvalidateRect(gMainwindow, &area, FALSE);
  if (now) UpdateWindow(gMainwindow);
}

const char* Getstatustext(HDC dc) {
  const Statusindicator indicator = Getstatusindicator(gRunstatus, gRunmode);
  SetTextColor(dc, gPalette[indicator.textcolour]);
  SetBkColor(dc, gPalette[indicator.backgroundcolour]);
  return indicator.text;
}

void Paintindicator(HDC dc, const RECT& field) {
  const char* text = Getstatustext(dc);
  SetBkMode(dc, OPAQUE);
  ExtTextOutA(dc, field.left + 3, field.top, ETO_OPAQUE | ETO_CLIPPED, &field, text, UINT(strlen(text)), nullptr);
}

void Paintstatusline(HDC dc, const RECT& client) {
  const Strip strip = Measurestrip(client);
  const RECT& whole = strip.whole;
  FillRect(dc, &whole, gBrushes[PALETTE_LIGHTGREY]);
  Line(dc, PALETTE_WHITE, whole.left, whole.top, whole.right, whole.top);
  // A sunken frame around the fields.
  Line(dc, PALETTE_DARKGREY, whole.left + 1, whole.bottom - 2, whole.left + 1, whole.top + 2);
  Line(dc, PALETTE_DARKGREY, whole.left + 1, whole.top + 2, whole.right - 1, whole.top + 2);
  Line(dc, PALETTE_WHITE, whole.left + 1, whole.bottom - 1, whole.right - 1, whole.bottom - 1);
  Line(dc, PALETTE_WHITE, whole.right - 1, whole.bottom - 1, whole.right - 1, whole.top + 1);

  HGDIOBJ oldfont = SelectObject(dc, gFonts[gStatusfont]);
  RECT message = strip.message;
  message.top++;
  Paintmessagearea(dc, message);
  Separator(dc, strip.top);
  RECT top = strip.top;
  top.top++;
  Fieldtext(dc, top, gTopmostwindow ? "Top" : "", PALETTE_BLACK, PALETTE_LIGHTGREY);
  if (!gStatusintoolbar) {
    Separator(dc, strip.indicator);
    RECT indicator = strip.indicator;
    indicator.top++;
    Paintindicator(dc, indicator);
  }
  SelectObject(dc, oldfont);
}
