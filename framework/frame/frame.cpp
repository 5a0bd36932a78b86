#include "framework/frame/frame.h"

#include <shellapi.h>

#include <array>

#include "base/path.h"
#include "engine/calldll/calldll.h"
#include "engine/opening/history.h"
#include "engine/opening/opening.h"
#include "engine/plugins/plugins.h"
#include "engine/session/runstate.h"
#include "engine/session/session.h"
#include "engine/settings/settings.h"
#include "engine/startup/startup.h"
#include "framework/frame/commands.h"
#include "framework/frame/menu.h"
#include "framework/frame/shortcuts.h"
#include "framework/frame/toolbar.h"
#include "framework/schemes/schemesgdi.h"
#include "framework/statusline/statusline.h"
#include "karveth/messages.h"
#include "karveth/opening.h"
#include "karveth/platform.h"
#include "karveth/runtrace.h"
#include "karveth/schemes.h"
#include "karveth/session.h"
#include "karveth/table.h"

namespace {

constexpr int kMinimumwidth = 320, kMinimumheight = 200;
constexpr int kBitmapsize = 16;

int gPressedrow;  // the row under the button-down, 0 none
int gDrawnrow;    // the row drawn pressed, 0 none
std::array<HBITMAP, TOOLBAR_ROWS> gBitmaps;

bool Handlelisting() { return gNtquerysysteminformation != nullptr; }

HBITMAP Buttonbitmap(int index) {
  if (!gBitmaps[index]) gBitmaps[index] = LoadBitmapA(gInstance, Toolbuttontable()[index].bitmap);
  return gBitmaps[index];
}

void Line(HDC dc, int colour, int x1, int y1, int x2, int y2) {
  SelectObject(dc, gPens[colour]);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

void Paintbutton(HDC dc, HDC bitmapdc, int index, int x, bool pressed) {
  const int top = 2, right = x + TOOLBAR_BUTTON - 1, bottom = top + TOOLBAR_BUTTON - 1;
  const int lighter = pressed ? PALETTE_BLACK : PALETTE_WHITE, darker = pressed ? PALETTE_WHITE : PALETTE_BLACK;
  Line(dc, lighter, x, bottom, x, top);
  Line(dc, lighter, x, top, right + 1, top);
  Line(dc, darker, right, top + 1, right, bottom);
  Line(dc, darker, x, bottom, right + 1, bottom);
  if (HBITMAP bitmap = Buttonbitmap(index)) {
    HGDIOBJ old = SelectObject(bitmapdc, bitmap);
    // Pressed, the picture moves one pixel down and to the right.
    if (pressed) BitBlt(dc, x + 1, top + 1, kBitmapsize, kBitmapsize, bitmapdc, 0, 0, SRCCOPY);
    else BitBlt(dc, x + 1, top + 1, kBitmapsize - 1, kBitmapsize - 1, bitmapdc, 1, 1, SRCCOPY);
    SelectObject(bitmapdc, old);
  }
}

void Painttoolbar(HDC dc, const RECT& client) {
  RECT strip{client.left, client.top, client.right, client.top + TOOLBAR_HEIGHT};
  FillRect(dc, &strip, gBrushes[PALETTE_LIGHTGREY]);
  const int right = client.right - 1, last = TOOLBAR_HEIGHT - 1;
  Line(dc, PALETTE_DARKGREY, 0, last - 1, 0, 0);
  Line(dc, PALETTE_DARKGREY, 0, 0, right, 0);
  Line(dc, PALETTE_DARKGREY, right - 1, 1, right - 1, last - 1);
  Line(dc, PALETTE_DARKGREY, 0, last - 2, right, last - 2);
  Line(dc, PALETTE_WHITE, 1, last - 2, 1, 1);
  Line(dc, PALETTE_WHITE, 1, 1, right - 1, 1);
  Line(dc, PALETTE_WHITE, right, 0, right, last);
  Line(dc, PALETTE_WHITE, 0, last - 1, right + 1, last - 1);

  const int charwidth = gCharwidth[gStatusfont];
  if (gStatusintoolbar) {
    RECT box{2, 3, 2 + TOOLBAR_STATUSCHARS * charwidth, 19};
    HGDIOBJ oldfont = SelectObject(dc, gFonts[gStatusfont]);
    Paintindicator(dc, box);
    SelectObject(dc, oldfont);
    Line(dc, PALETTE_WHITE, box.right, 2, box.right, 20);
    Line(dc, PALETTE_DARKGREY, box.right + 1, 2, box.right + 1, 20);
  }

  HDC bitmapdc = CreateCompatibleDC(dc);
  int x = Firstbuttonx(gStatusintoolbar, charwidth);
  const auto buttons = Toolbuttontable();
  for (int index = 0; index < static_cast<int>(buttons.size()); index++) {
    const Toolbutton& button = buttons[index];
    if (Isseparator(button)) {
      x += button.group;
    } else if (Isshown(button, Handlelisting())) {
      if (x + TOOLBAR_BUTTON > right - 2) break;  // only whole buttons
      Paintbutton(dc, bitmapdc, index, x, gDrawnrow == index + 1);
      x += TOOLBAR_STEP;
    }
  }
  DeleteDC(bitmapdc);
}

// Paints the toolbar and the status line through one bitmap, so that nothing flickers.
void Paintframe(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  const int width = client.right, height = client.bottom;
  // Nothing is drawn before the display schemes exist; they are built right after the frame.
  if (width > 0 && height > 0 && gBrushes[PALETTE_LIGHTGREY]) {
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ oldbitmap = SelectObject(memory, bitmap);
    HGDIOBJ oldpen = SelectObject(memory, GetStockObject(BLACK_PEN));
    FillRect(memory, &client, gBrushes[PALETTE_DARKGREY]);
    if (gShowtoolbar) Painttoolbar(memory, client);
    Paintstatusline(memory, client);
    BitBlt(dc, paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right - paint.rcPaint.left,
           paint.rcPaint.bottom - paint.rcPaint.top, memory, paint.rcPaint.left, paint.rcPaint.top, SRCCOPY);
    SelectObject(memory, oldpen);
    SelectObject(memory, oldbitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
  }
  EndPaint(window, &paint);
}

void Redrawtoolbar(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  RECT strip{0, 0, client.right, TOOLBAR_HEIGHT};
  InvalidateRect(window, &strip, FALSE);
  UpdateWindow(window);
}

int Rowat(LPARAM lparam) {
  if (!gShowtoolbar) return 0;
  return Toolbuttonat(static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)), gStatusintoolbar,
                      gCharwidth[gStatusfont], Handlelisting());
}

void Pressbutton(const Toolbutton& button) {
  const bool alt = button.modifiers & KEYMOD_ALT;
  Executeshortcut(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, button.key, alt, button.modifiers & KEYMOD_SHIFT,
                  button.modifiers & KEYMOD_CTRL);
}

// The toolbar's mouse: a button executes only when released over the button that was pressed.
void Toolbarmouse(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case TWM_HOVER: {
      const int row = wparam || lparam ? Rowat(lparam) : 0;
      if (row) Showhint("%s", Toolbuttontable()[row - 1].hint);
      else Showhint(nullptr);
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (const int row = Rowat(lparam)) {
        SetCapture(window);
        gPressedrow = gDrawnrow = row;
        Redrawtoolbar(window);
      }
      return;
    case WM_MOUSEMOVE:
      if (GetCapture() == window && gPressedrow) {
        const int drawn = Rowat(lparam) == gPressedrow ? gPressedrow : 0;
        if (drawn != gDrawnrow) {
          gDrawnrow = drawn;
          Redrawtoolbar(window);
        }
      }
      return;
    case WM_LBUTTONUP:
      if (GetCapture() == window) {
        ReleaseCapture();
        const int row = gDrawnrow;
        gPressedrow = gDrawnrow = 0;
        if (row) {
          Redrawtoolbar(window);
          Pressbutton(Toolbuttontable()[row - 1]);
        }
      }
      return;
  }
}

Menustate Currentmenustate() {
  Menustate state;
  state.handlelisting = Handlelisting();
  state.heapwalk = gHeapwalkavailable;
  state.runstatus = gRunstatus;
  state.debuggeepath = gExepath[0] != '\0';
  state.process = gProcesshandle != nullptr;
  state.runtrace = Runtracesize() > 0;
  state.filename = gExename[0] != '\0';
  state.hardbreakpoints = gHardbpsupported != 0;
  state.calldll = gDebuggingdll && gRunstatus != RUNSTATUS_TERMINATED && !gCalldlldialog;
  state.apihelp = gApihelpfile[0] != '\0';
  return state;
}

void Enablemenu(HMENU menu) {
  const Menustate state = Currentmenustate();
  for (const Menuentry& entry : Mainmenutable()) {
    if (entry.kind != Menukind::item || entry.grey == Greyif::never) continue;
    EnableMenuItem(menu, entry.id, MF_BYCOMMAND | (Isgrey(entry.grey, state) ? MF_GRAYED : MF_ENABLED));
  }
  CheckMenuItem(menu, MENU_TOPMOST, MF_BYCOMMAND | (gTopmostwindow ? MF_CHECKED : MF_UNCHECKED));
}

void Menucommand(UINT id) {
  if (id >= PLUGIN_MENUBASE) {
    Pluginmenucommand(ORIGIN_MAIN, id, nullptr);
  } else if (id >= MENU_HISTORYFIRST && id <= MENU_HISTORYLAST) {
    Path path;
    Gethistoryentry(static_cast<int>(id), path.data(), gArguments);
    if (!path.empty()) OpenEXEfile(path.c_str(), -1);
  } else if (const Menuentry* item = Findmenuitem(id)) {
    Runcommand(item->command, 0);
  }
}

void Openfirstdropped(HDROP drop) {
  char path[PATHLEN];
  if (DragQueryFileA(drop, 0, path, sizeof path)) OpenEXEfile(path, 1);
  DragFinish(drop);
}

// The first road to closing: the windows and the plug-ins may refuse; the placement is kept for the next start.
void Closerequest(HWND window) {
  if (Broadcast(TWM_MAYCLOSE, 0, 0) == TWM_CLAIMED) return;
  if (Callpluginclose()) return;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(window, &placement);
  const RECT& normal = placement.rcNormalPosition;
  char text[64];
  wsprintfA(text, "%i,%i,%i,%i,%i", normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top,
            IsZoomed(window) ? 1 : 0);
  WritePrivateProfileStringA("Placement", "KarvTest", text, gIniname);
  DestroyWindow(window);
}

void Destroyed(HWND window) {
  gRestorewindows = 0;
  Broadcast(TWM_CLOSING, 0, 0);
  DragAcceptFiles(window, FALSE);
  gMainwindow = nullptr;
  PostQuitMessage(0);
}

LRESULT Defaultframe(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefFrameProcA(window, gMdiclient, message, wparam, lparam);
}

}  // namespace

RECT Mdiclientrect(HWND frame) {
  RECT client;
  GetClientRect(frame, &client);
  const int top = gShowtoolbar ? TOOLBAR_HEIGHT : 0;
  const int bottom = client.bottom - Statusstripheight();
  return {0, top, client.right, bottom > top ? bottom : top};
}

void Showtoolbar(int show) {
  gShowtoolbar = show;
  if (!gMainwindow) return;
  const RECT place = Mdiclientrect(gMainwindow);
  if (gMdiclient) MoveWindow(gMdiclient, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
  InvalidateRect(gMainwindow, nullptr, FALSE);
}

HMENU Createmainmenu() {
  HMENU bar = CreateMenu();
  HMENU popup = nullptr;
  for (const Menuentry& entry : Mainmenutable()) {
    switch (entry.kind) {
      case Menukind::popup: popup = CreatePopupMenu(); break;
      case Menukind::item: AppendMenuA(popup, MF_STRING, entry.id, entry.text); break;
      case Menukind::separator: AppendMenuA(popup, MF_SEPARATOR, 0, nullptr); break;
      case Menukind::end: break;
    }
    if (entry.kind == Menukind::popup) {
      AppendMenuA(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), entry.text);
    }
  }
  return bar;
}

int Findwindowmenu(HMENU menubar) {
  char title[TEXTLEN];
  for (int position = 0; GetMenuStringA(menubar, position, title, sizeof title, MF_BYPOSITION) > 0; position++)
    if (std::string_view(title) == "&Window") return position;
  return 0;
}

void Releasetoolbar() {
  for (HBITMAP& bitmap : gBitmaps) {
    if (bitmap) DeleteObject(bitmap);
    bitmap = nullptr;
  }
}

int Executeshortcut(UINT message, UINT key, int, int shift, int ctrl) {
  const Shortcutcontext context{gRunmode != RUNMODE_NONE, gProcesshandle != nullptr};
  const Shortcut* shortcut = Findshortcut(message, key, ctrl != 0, context);
  if (!shortcut) return 0;
  Runcommand(shortcut->command, shift != 0);
  return 1;
}

LRESULT CALLBACK Mainframeproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: DragAcceptFiles(window, TRUE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paintframe(window); return 0;
    case WM_SIZE:
      if (gMdiclient) {
        const RECT place = Mdiclientrect(window);
        MoveWindow(gMdiclient, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
      }
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      info->ptMinTrackSize = {kMinimumwidth, kMinimumheight};
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      const int ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0, shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      const int alt = message == WM_SYSKEYDOWN;
      if (Callpluginshortcut(ORIGIN_MAIN, ctrl, alt, shift, static_cast<int>(wparam), nullptr)) return 1;
      break;
    }
    case WM_DROPFILES: Openfirstdropped(reinterpret_cast<HDROP>(wparam)); return 0;
    case TWM_HOVER:
      if (gShowtoolbar) Toolbarmouse(window, message, wparam, lparam);
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
      if (gShowtoolbar || GetCapture() == window) Toolbarmouse(window, message, wparam, lparam);
      break;
    case WM_COMMAND:
      if (HIWORD(wparam) == 0) Menucommand(LOWORD(wparam));
      break;
    case WM_INITMENU: Enablemenu(reinterpret_cast<HMENU>(wparam)); return 0;
    case WM_INITMENUPOPUP:
      if (!HIWORD(lparam) && GetMenuItemID(reinterpret_cast<HMENU>(wparam), 0) == MENU_OPEN)
        Updatehistorymenu(reinterpret_cast<HMENU>(wparam));
      break;
    case WM_CLOSE: Closerequest(window); return 0;
    case WM_DESTROY: Destroyed(window); return 0;
  }
  return Defaultframe(window, message, wparam, lparam);
}

LRESULT CALLBACK Mdiclientproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_KEYDOWN) {
    // Keys pressed while no child has the focus reach the plug-ins through the frame.
    if (gMainwindow) SendMessageA(gMainwindow, message, wparam, lparam);
    return 0;
  }
  return CallWindowProcA(gMdiclientproc, window, message, wparam, lparam);
}
