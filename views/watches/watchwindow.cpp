// The Watch expressions window: each watch and its value, evaluated again at every repaint in the thread that the
// CPU window shows.
#include <algorithm>
#include <cstring>

#include "base/text.h"
#include "engine/listwindows/listwindow.h"
#include "engine/plugins/plugins.h"
#include "engine/session/runstate.h"
#include "engine/session/session.h"
#include "engine/startup/startup.h"
#include "framework/table/layout.h"
#include "karveth/dialogs.h"
#include "karveth/expression.h"
#include "karveth/names.h"
#include "karveth/plugin.h"
#include "karveth/session.h"
#include "karveth/threads.h"
#include "views/watches/rowview.h"
#include "views/watches/valuecell.h"
#include "views/watches/watches.h"
#include "views/watches/watchlist.h"

Tablewindow gWatchwindow;

namespace {

constexpr uint32_t kWindowmode = TABLEMODE_TOPMOST | TABLEMODE_PLACEMENT | TABLEMODE_NODATA | TABLEMODE_APPEARANCE;
constexpr int kRows = 15;

enum Column { kExpression, kValue, kColumns };
constexpr Columnspec kColumnspecs[kColumns] = {{"Expression", 36, COLUMNMODE_FLAT}, {"Value", 256, COLUMNMODE_FLAT}};

enum Command : UINT { kActualize = 1, kAdd = 2, kEdit = 3, kDelete = 4 };

// The value last evaluated; both columns of a row share it. Dropped at the start of every paint.
struct Valuecache {
  int watch = 0;  // 0 none
  Exprresult result{};
  int consumed = 0;
  int length = 0;
  uint32_t thread = 0;
  char text[TEXTLEN] = "";
};
Valuecache gCache;

// The thread whose registers the watches use: the CPU window's while an event is pending, else the main thread.
uint32_t Evaluationthread() {
  if (gPending && gCputhread != 0 && Findthread(gCputhread)) return gCputhread;
  return gMainthreadid;
}

const Valuecache& Evaluated(int watch) {
  if (gCache.watch == watch) return gCache;
  gCache.watch = watch;
  gCache.length = Getwatch(watch, gCache.text);
  gCache.result = {};
  gCache.consumed = Evaluateexpression(&gCache.result, gCache.text, 0, 0, nullptr, 0, 0, gCache.thread, 1);
  return gCache;
}

int Drawwatch(char* text, char* mask, int* flags, void* item, int column) {
  const auto* table = static_cast<const Tablewindow*>(item);
  const int watch = gWatchfirst + table->firstrow + 1;
  if (watch == gWatchselected) *flags |= DRAWFLAG_SELECTED;
  if (watch < 1 || watch > gWatchcount || column > kValue) return 0;
  const Valuecache& value = Evaluated(watch);
  const bool failed = value.result.kind == EXPR_NONE;
  if (column == kExpression) {
    const int length = Copytext({text, TABLE_TEXTSIZE}, value.text);
    if (failed && value.consumed >= 1 && value.consumed <= length) {
      std::memset(mask, 0, TABLE_MAXCHARS);
      mask[std::min(value.consumed - 1, TABLE_MAXCHARS - 1)] = CHARATTR_SELECTED;
      *flags |= DRAWFLAG_MASK;
    }
    return length;
  }
  if (failed) *flags |= DRAWFLAG_HILITE;
  return Valuecell(value.result, text, flags);
}

int Visible(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return std::max(Visiblerows(gWatchwindow, client.bottom), 1);
}

// Watches and the empty row below them.
int Rowcount() { return std::min<int>(gWatchcount + 1, WATCH_MAX); }
int Lastrow() { return Rowcount(); }

void Repaint() {
  if (gWatchwindow.window) InvalidateRect(gWatchwindow.window, nullptr, FALSE);
}

// Where a dialog about the selected watch opens: below its row.
POINT Selectionpoint(HWND window) {
  const int row = std::max(gWatchselected - 1 - gWatchfirst, 0);
  POINT point{0, Barheight(gWatchwindow) + (row + 1) * Rowheight(gWatchwindow)};
  ClientToScreen(window, &point);
  return point;
}

// "Add watch" with a first typed character (0 none): the new watch goes before the selected row.
void Addwatch(HWND window, int first) {
  if (gWatchcount >= WATCH_MAX) return;
  char text[TEXTLEN] = "";
  const POINT point = Selectionpoint(window);
  if (Gettextxy("Add watch", text, first, NAMETYPE_HISTWATCH, gWatchwindow.font, point.x, point.y) <= 0) return;
  Insertwatch(gWatchselected, text);
}

void Editwatch(HWND window) {
  if (gWatchselected > gWatchcount) {
    // The empty row: a watch is added there and the selection moves to the new empty row.
    if (gWatchcount >= WATCH_MAX) return;
    char text[TEXTLEN] = "";
    const POINT point = Selectionpoint(window);
    if (Gettextxy("Add watch", text, 0, NAMETYPE_HISTWATCH, gWatchwindow.font, point.x, point.y) <= 0) return;
    Insertwatch(gWatchcount + 1, text);
    return;
  }
  char text[TEXTLEN];
  Getwatch(gWatchselected, text);
  const POINT point = Selectionpoint(window);
  if (Gettextxy("Edit watch", text, 0, NAMETYPE_HISTWATCH, gWatchwindow.font, point.x, point.y) <= 0 || !text[0])
    return;
  Insertname(static_cast<uint32_t>(gWatchselected), NAMETYPE_WATCH, text);
  Repaint();
}

void Select(HWND window, int watch) {
  gWatchselected = std::clamp(watch, 1, Lastrow());
  Showrow(gWatchfirst, gWatchselected - 1, Visible(window));
}

void* Selecteditem(int less) { return reinterpret_cast<void*>(static_cast<intptr_t>(gWatchselected - less)); }

LRESULT Keydown(HWND window, UINT message, WPARAM key, LPARAM lparam) {
  int shift = 0, ctrl = 0;
  Getkeymodifiers(message, lparam, &shift, &ctrl);
  if (key == VK_DELETE && !shift && !ctrl) {
    Deletewatch(gWatchselected);
    return 1;
  }
  if (key == VK_INSERT && !shift && !ctrl) {
    Addwatch(window, 0);
    return 1;
  }
  if (key == VK_RETURN && !ctrl) {
    Editwatch(window);
    return 1;
  }
  if (Tablefunction(&gWatchwindow, window, message, key, lparam)) return 1;
  return Offerkeytoplugins(ORIGIN_WATCHES, message, key, lparam, Selecteditem(0));
}

HMENU Buildmenu() {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, kActualize, "Actualize");
  if (gWatchcount < WATCH_MAX) AppendMenuA(menu, MF_STRING, kAdd, "Add watch\tSpace");
  if (gWatchselected <= gWatchcount) {
    AppendMenuA(menu, MF_STRING, kEdit, "Edit watch\tEnter");
    AppendMenuA(menu, MF_STRING, kDelete, "Delete watch\tDel");
  }
  return menu;
}

LRESULT Menu(HWND window) {
  const UINT command = Tracklistmenu(gWatchwindow, window, Buildmenu(), ORIGIN_WATCHES, Selecteditem(0));
  switch (command) {
    case 0: return 0;
    case kActualize: Repaint(); return 1;
    case kAdd: Addwatch(window, 0); return 1;
    case kEdit: Editwatch(window); return 1;
    case kDelete: Deletewatch(gWatchselected); return 1;
    default: return Pluginmenucommand(ORIGIN_WATCHES, command, Selecteditem(1)) != 0;
  }
}

LRESULT CALLBACK Watchwindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      gWatchcount = static_cast<int32_t>(Listwatches().size());
      gWatchselected = std::clamp(gWatchselected, 1, Lastrow());
      gCache.watch = 0;
      gCache.thread = Evaluationthread();
      Painttable(window, &gWatchwindow, Drawwatch);
      return 0;
    case WM_KEYDOWN:
    case TWM_KEY: return Keydown(window, message, wparam, lparam);
    case WM_SYSKEYDOWN:
    case TWM_SYSKEY:
      if (Tablefunction(&gWatchwindow, window, message, wparam, lparam)) return 1;
      return Offerkeytoplugins(ORIGIN_WATCHES, message, wparam, lparam, Selecteditem(1));
    case WM_CHAR:
      if (wparam >= ' ' && wparam < 0x7F && wparam != ' ') Addwatch(window, static_cast<int>(wparam));
      else if (wparam == ' ') Addwatch(window, 0);
      return 0;
    case TWM_CLICK:
    case TWM_SHIFTCLICK: {
      const int before = gWatchselected;
      gWatchselected = std::clamp(gWatchfirst + static_cast<int>(lparam) + 1, 1, Lastrow());
      return gWatchselected != before;
    }
    case TWM_FOLLOW:
      if (HIWORD(wparam) == kExpression) Editwatch(window);
      return 1;
    case TWM_MOVE: {
      const int before = gWatchselected;
      Select(window, Movedrow(gWatchselected, static_cast<int>(lparam), 1, Lastrow()));
      if (gWatchselected == before) return -1;
      return Verticalthumb(gWatchfirst, Rowcount(), Visible(window));
    }
    case TWM_SCROLL:
    case TWM_ALTSCROLL: return Scrollrows(gWatchfirst, Rowcount(), static_cast<int>(wparam), static_cast<int>(lparam));
    case TWM_THUMB: return Thumbrows(gWatchfirst, Rowcount(), static_cast<int>(wparam), static_cast<int>(lparam));
    case TWM_MENU: {
      const LRESULT handled = Menu(window);
      Repaint();
      return handled;
    }
    case TWM_REDRAW:
    case TWM_MEMCHANGED:
    case TWM_CPUCHANGED: Repaint(); return 0;
    case TWM_CLOSING: gRestorewindows |= RESTORE_WATCHES; return 0;
    default: break;
  }
  return Defaultlistproc(gWatchwindow, window, message, wparam, lparam);
}

// karveth.exe carries this file itself, so the window follows every change of the list.
const bool kInstalled = (gWatchchanged = Repaint, true);

}  // namespace

HWND Createwatchwindow(void) {
  const bool first = gWatchwindow.bar.columns == 0;
  Setupbar(gWatchwindow, kColumnspecs, kWindowmode);
  if (first) {
    gWatchfirst = 0;
    gWatchselected = 1;
  }
  return Openlistwindow(gWatchwindow, "AWATCH", "ICO_WATCH", Watchwindowproc, "Watch expressions", kRows,
                        kColumns);
}
