// The common behaviour of table windows: mouse, keys and scroll bars become table messages, which go to the window
// first so that its owner may answer them, and the messages that the owner passes back get their default meaning.
#include <windowsx.h>

#include <algorithm>

#include "base/flags.h"
#include "engine/startup/startup.h"
#include "framework/table/appearance.h"
#include "framework/table/layout.h"
#include "framework/table/options.h"
#include "framework/table/tablewindow.h"
#include "karveth/messages.h"

// True only while Syskeyinput sends the TWM_MENU of F10, so a handler of that message can tell a
// menu asked for by key from one asked for by mouse.
bool gKeyboardmenu;

namespace {

constexpr UINT_PTR kAutoscrolltimer = 1;
constexpr UINT kAutoscrollperiod = 50;
// A drag beyond the rows' area scrolls one row a tick, and one more for every kAutoscrollstep pixels beyond
// kAutoscrollfree.
constexpr int kAutoscrollfree = 48;
constexpr int kAutoscrollstep = 16;
// Upper limit for the repeat count of a held key, so that a backlog of repeats moves 16 steps at
// most for each message.
constexpr int kMaxrepeat = 16;

// The page step of the PgUp or PgDn being handled, which TWM_MOVE adds to the first shown row; 0 otherwise.
int gPagestep;

struct Client {
  int width;
  int height;
};

Client Clientof(HWND window) {
  RECT rect{};
  // A client rectangle starts at 0, 0, so its right and bottom are the size. If the call fails the
  // size is 0 by 0.
  GetClientRect(window, &rect);
  return {rect.right, rect.bottom};
}

LRESULT Send(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return SendMessageA(window, message, wparam, lparam);
}

// Column in the high word and character in the low word, as Clicktable reads them back: column 2
// and character 5 give 0x00020005. A missing column is sent as 0.
WPARAM Clickposition(const Columnhit& hit) {
  return static_cast<WPARAM>(std::max(hit.column, 0)) << 16 | static_cast<WPARAM>(hit.character & 0xFFFF);
}

// Where the mouse is, in the terms of the table.
struct Mouse {
  int x;         // from the columns' origin
  int y;         // in the client; mirrored inside the rows' area of a reversed table
  bool inbar;
  Columnhit hit;
  // It is -1 above the rows, and may lie past the last visible row when the mouse does.
  int row;       // visible row under the mouse
};

// Turns client coordinates into table ones. The bar is told apart from the unmirrored y, since it
// stays at the top in a reversed table too.
Mouse Locate(const Tablewindow& table, HWND window, int clientx, int clienty) {
  const Client client = Clientof(window);
  const int barheight = Barheight(table);
  Mouse mouse{clientx + table.shift, clienty, clienty >= 0 && clienty < barheight, {}, 0};
  // Mirrors the rows' area. With a bar of 20 and a client height of 200, y = 199 at the bottom
  // becomes 20, the start of row 0, and y = 20 becomes 199.
  if (Hasflag(table.mode, TABLEMODE_REVERSE) && !mouse.inbar) mouse.y = barheight + client.height - 1 - clienty;
  mouse.hit = Hittest(table.bar, mouse.x, Charwidth(table));
  mouse.row = (mouse.y - barheight) / Rowheight(table);
  // Needed because integer division rounds towards 0: a y that is 5 pixels above the rows would
  // otherwise give row 0.
  if (mouse.y < barheight) mouse.row = -1;
  return mouse;
}

int Visible(const Tablewindow& table, HWND window) { return Visiblerows(table, Clientof(window).height); }

// What `active` means depends on the state: the border being dragged, the title being held, or the
// autoscroll step while selecting.
void Startcapture(Tablewindow& table, HWND window, Barcapture state, int active, int x) {
  SetCapture(window);
  table.bar.capture = state;
  table.bar.active = active;
  table.bar.lastx = x;
}

void Leftbuttondown(Tablewindow& table, HWND window, const Mouse& mouse, bool shift) {
  SetFocus(window);
  // Borders go first and are not limited to the bar, so a column can be resized by its edge
  // anywhere down the table.
  if (mouse.hit.border >= 0) {
    Startcapture(table, window, BARCAPTURE_RESIZING, mouse.hit.border, mouse.x);
    return;
  }
  if (mouse.inbar) {
    const int column = mouse.hit.column;
    // Grey and flat titles cannot be pressed, and neither can a bar without columns.
    if (column < 0 || Hasany(table.bar.mode[column], COLUMNMODE_GREY | COLUMNMODE_FLAT)) return;
    Startcapture(table, window, BARCAPTURE_HOLDING, column, mouse.x);
    table.bar.mode[column] |= COLUMNMODE_PRESSED;
    Repaintbar(table, window);
    return;
  }
  // The reply steers what follows: above 0 repaints, 0 changes nothing, and below 0 lets the owner
  // refuse the drag. Clicktable, the default, gives 0 or 1.
  const LRESULT reply = Send(window, shift ? TWM_SHIFTCLICK : TWM_CLICK, Clickposition(mouse.hit), mouse.row);
  if (reply > 0) Repainttable(table, window);
  if (reply < 0) return;
  // The 0 means that no autoscroll is running yet.
  Startcapture(table, window, BARCAPTURE_SELECTING, 0, mouse.x);
}

// While the mouse is captured, moves also arrive from outside the title, so both directions are
// tested.
bool Overheldtitle(const Tablewindow& table, const Mouse& mouse) {
  const int left = Columnleft(table.bar, table.bar.active);
  return mouse.inbar && mouse.x >= left && mouse.x < left + table.bar.width[table.bar.active];
}

// Inside the rows the drag selects the row under the mouse; beyond them it only sets a step, and
// the timer does the scrolling. Steps are in row order because mouse.y is already mirrored for a
// reversed table.
void Dragselection(Tablewindow& table, HWND window, const Mouse& mouse) {
  const int top = Barheight(table);
  const int bottom = Clientof(window).height;
  int step = 0;
  if (mouse.y < top) {
    // With the rows starting at 20, a mouse at y = -60 is 80 pixels beyond: (80 - 48) / 16 = 2, so
    // the step is -3. Up to 63 pixels beyond it stays -1.
    step = -1 - std::max(top - mouse.y - kAutoscrollfree, 0) / kAutoscrollstep;
  } else if (mouse.y >= bottom) {
    step = 1 + std::max(mouse.y - bottom - kAutoscrollfree, 0) / kAutoscrollstep;
  }
  if (step == 0) {
    // Back among the rows: the timer has to stop and the step return to 0, or the table would go
    // on scrolling under the mouse.
    KillTimer(window, kAutoscrolltimer);
    table.bar.active = 0;
    if (Send(window, TWM_SHIFTCLICK, Clickposition(mouse.hit), mouse.row) != 0) Repainttable(table, window);
    return;
  }
  // The timer is started only when no step in this direction is set. Setting it again on every
  // move would restart its period, and a mouse that keeps moving could hold off the ticks.
  const bool running = step < 0 ? table.bar.active < 0 : table.bar.active > 0;
  if (!running) SetTimer(window, kAutoscrolltimer, kAutoscrollperiod, nullptr);
  // A tick reads the step afresh, so the speed follows the mouse without touching the timer.
  table.bar.active = step;
}

void Leftbuttonup(Tablewindow& table, HWND window);

void Mousemove(Tablewindow& table, HWND window, const Mouse& mouse, bool buttondown) {
  // Without the capture there is no drag, and a move only shows whether a border could be grabbed
  // here.
  if (GetCapture() != window) {
    SetCursor(LoadCursor(nullptr, mouse.hit.border >= 0 ? IDC_SIZEWE : IDC_ARROW));
    return;
  }
  // A button-up that went elsewhere (another window took the capture for a moment) still ends the drag, so that
  // a later move cannot drag a selection or a border that the user has let go.
  if (!buttondown) {
    Leftbuttonup(table, window);
    return;
  }
  Columnbar& bar = table.bar;
  switch (bar.capture) {
    case BARCAPTURE_RESIZING:
      SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
      if (Dragborder(bar, mouse.x)) Repainttable(table, window);
      return;  // Dragborder keeps the remembered x itself
    case BARCAPTURE_HOLDING: {
      SetCursor(LoadCursor(nullptr, IDC_ARROW));
      uint8_t& mode = bar.mode[bar.active];
      const bool pressed = Overheldtitle(table, mouse);
      // Repaints only when the mouse enters or leaves the held title, not on every move.
      if (pressed != Hasflag(mode, COLUMNMODE_PRESSED)) {
        Setflag(mode, COLUMNMODE_PRESSED, pressed);
        Repaintbar(table, window);
      }
      break;
    }
    case BARCAPTURE_SELECTING:
      SetCursor(LoadCursor(nullptr, IDC_ARROW));
      Dragselection(table, window, mouse);
      break;
    default: break;
  }
  // Autoscroll has no mouse position of its own and takes the column from this x.
  bar.lastx = mouse.x;
}

void Autoscroll(Tablewindow& table, HWND window) {
  const int step = table.bar.active;
  // A tick can still arrive after the drag has ended or come back among the rows; it only stops
  // the timer.
  if (table.bar.capture != BARCAPTURE_SELECTING || step == 0) {
    KillTimer(window, kAutoscrolltimer);
    return;
  }
  const int visible = Visible(table, window);
  const LRESULT scrolled = Send(window, TWM_SCROLL, visible, step);
  const Columnhit hit = Hittest(table.bar, table.bar.lastx, Charwidth(table));
  // After the scroll the selection is pulled to the edge row on the side being scrolled to: row 0
  // going up, the last visible one going down.
  const LRESULT clicked = Send(window, TWM_SHIFTCLICK, Clickposition(hit), step < 0 ? 0 : visible - 1);
  // Scrolltable answers -1 when the table is already at its end, so that alone causes no repaint,
  // but a changed selection still does.
  if (scrolled >= 0 || clicked != 0) Repainttable(table, window);
}

// Ends whichever drag is on. Mousemove calls it as well when it finds the button already up.
void Leftbuttonup(Tablewindow& table, HWND window) {
  if (GetCapture() == window) ReleaseCapture();
  if (table.bar.capture == BARCAPTURE_NONE) return;
  Columnbar& bar = table.bar;
  // Mousemove clears the flag while the mouse is off the title, so letting go there cancels the
  // click.
  if (bar.capture == BARCAPTURE_HOLDING && Hasflag(bar.mode[bar.active], COLUMNMODE_PRESSED)) {
    const int column = bar.active;
    Clearflag(bar.mode[column], COLUMNMODE_PRESSED);
    // A title with this mode is a button for the owner, who gets TWM_HEADER; otherwise the click
    // sorts by the column.
    if (Hasflag(bar.mode[column], COLUMNMODE_HEADERMSG)) {
      Repaintbar(table, window);
      Send(window, TWM_HEADER, column, 0);
    } else if (Sortsorteddata(&table.rows, column)) {
      // A new order can move the selected item far from the shown rows, so it is brought back to
      // the middle.
      Selectandscroll(&table, table.rows.selectedrow, SCROLLTO_MIDDLE);
      Repainttable(table, window);
    } else {
      Repaintbar(table, window);
    }
  } else if (bar.capture == BARCAPTURE_SELECTING) {
    KillTimer(window, kAutoscrolltimer);
  }
  bar.capture = BARCAPTURE_NONE;
}

void Rightbutton(Tablewindow& table, HWND window, const Mouse& mouse) {
  if (mouse.inbar) {
    Tablemenu(table, window, nullptr);
    return;
  }
  gPagestep = 0;
  // A move by 0 rows gives the table a valid selection before its menu opens. In Movetable a
  // selected row of -1 is clamped to 0 and selected, while a valid one stays and the reply is -1.
  if (Send(window, TWM_MOVE, Visible(table, window), 0) != -1) Repainttable(table, window);
  Send(window, TWM_MENU, std::max(mouse.hit.column, 0), 0);
}

LRESULT Mouseinput(Tablewindow& table, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The signed macros are needed: while the mouse is captured, positions left of or above the
  // client are negative.
  const Mouse mouse = Locate(table, window, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
  switch (message) {
    case WM_LBUTTONDBLCLK:
      // Only a double click on the rows is offered as TWM_FOLLOW, and a reply of 1 uses it up.
      // Otherwise it counts as a plain press, so that two quick clicks on a title press it twice.
      if (!mouse.inbar && mouse.hit.border < 0 &&
          Send(window, TWM_FOLLOW, Clickposition(mouse.hit), mouse.row) == 1) {
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN: Leftbuttondown(table, window, mouse, GetKeyState(VK_SHIFT) < 0); break;
    case WM_MOUSEMOVE: Mousemove(table, window, mouse, (wparam & MK_LBUTTON) != 0); break;
    case WM_LBUTTONUP: Leftbuttonup(table, window); break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: Rightbutton(table, window, mouse); break;
    default: break;
  }
  return 0;
}

// For keys that the table has no use for; the answer is 0 while there is no main window.
LRESULT Tomainwindow(UINT message, WPARAM wparam, LPARAM lparam) {
  return gMainwindow ? Send(gMainwindow, message, wparam, lparam) : 0;
}

// Left and Right scroll the columns, or in a TABLEMODE_COLUMNSELECT table move the selected column.
LRESULT Horizontalkey(Tablewindow& table, HWND window, bool right, int repeat, bool ctrl) {
  const int clientwidth = Clientof(window).width;
  int shift = table.shift;
  int column = table.selectedcolumn;
  // With Ctrl the arrows scroll by whole columns even in a table that selects columns.
  if (!ctrl && Hasflag(table.mode, TABLEMODE_COLUMNSELECT)) {
    const Columnselection selection = right ? Selectcolumnright(table, clientwidth) : Selectcolumnleft(table);
    shift = selection.shift;
    column = selection.column;
  } else {
    shift = right ? Shiftright(table, repeat, ctrl, clientwidth) : Shiftleft(table, repeat, ctrl);
  }
  // The key counts as handled even when nothing moves, but then there is no repaint.
  if (shift == table.shift && column == table.selectedcolumn) return 1;
  table.shift = shift;
  table.selectedcolumn = static_cast<int16_t>(column);
  Repainttable(table, window);
  return 1;
}

LRESULT Movekey(Tablewindow& table, HWND window, UINT message, int rows, int pagestep) {
  // SendMessage returns only once the message is handled, so the step holds for exactly this one
  // move. It must be cleared afterwards, or the next arrow key would scroll by a page.
  gPagestep = pagestep;
  const LRESULT reply = Send(window, message, Visible(table, window), rows);
  gPagestep = 0;
  if (reply != -1) Repainttable(table, window);
  return 1;
}

LRESULT Keyinput(Tablewindow& table, HWND window, UINT message, WPARAM key, LPARAM lparam) {
  int shift = 0;
  int ctrl = 0;
  Getkeymodifiers(message, lparam, &shift, &ctrl);
  // Only WM_KEYDOWN carries a repeat count in lparam; TWM_KEY has the modifiers there, so it
  // counts as one press. A count of 40 is cut to 16.
  const int repeat = message == WM_KEYDOWN ? std::clamp(static_cast<int>(lparam & 0x7FFF), 1, kMaxrepeat) : 1;
  const int direction = Direction(table);
  const int visible = Visible(table, window);
  // A page is one row less than is visible, which keeps a row of the old page in view. With 20
  // visible rows and 2 repeats it is 38, or -38 in a reversed table.
  const int page = repeat * direction * std::max(visible - 1, 1);
  const bool nodata = Hasflag(table.mode, TABLEMODE_NODATA);
  switch (key) {
    case VK_LEFT: return Horizontalkey(table, window, false, repeat, ctrl);
    case VK_RIGHT: return Horizontalkey(table, window, true, repeat, ctrl);
    case VK_UP: return Movekey(table, window, ctrl && nodata ? TWM_ALTSCROLL : TWM_MOVE, -repeat * direction, 0);
    case VK_DOWN: return Movekey(table, window, ctrl && nodata ? TWM_ALTSCROLL : TWM_MOVE, repeat * direction, 0);
    case VK_PRIOR: return ctrl ? Movekey(table, window, TWM_MOVE, TWM_MOVEFIRST, 0)
                               : Movekey(table, window, TWM_MOVE, -page, -page);
    case VK_NEXT: return ctrl ? Movekey(table, window, TWM_MOVE, TWM_MOVELAST, 0)
                              : Movekey(table, window, TWM_MOVE, page, page);
    // Not multiplied by the direction: Movetable swaps the two ends of a reversed table itself.
    case VK_HOME: return Movekey(table, window, TWM_MOVE, TWM_MOVEFIRST, 0);
    case VK_END: return Movekey(table, window, TWM_MOVE, TWM_MOVELAST, 0);
    default: return Tomainwindow(message, key, lparam);
  }
}

LRESULT Syskeyinput(Tablewindow&, HWND window, UINT message, WPARAM key, LPARAM lparam) {
  if (key != VK_F10) return Tomainwindow(message, key, lparam);
  // Raised only around the send, which returns after the menu message has been handled.
  gKeyboardmenu = true;
  Send(window, TWM_MENU, 0, 0);
  gKeyboardmenu = false;
  return 1;
}

LRESULT Verticalscroll(Tablewindow& table, HWND window, WPARAM wparam) {
  const int visible = Visible(table, window);
  const int direction = Direction(table);
  const bool alternative = Hasflag(table.mode, TABLEMODE_NODATA) && GetKeyState(VK_SHIFT) < 0;
  const UINT line = alternative ? TWM_ALTSCROLL : TWM_SCROLL;
  // Signed by the direction, so that a page down on the screen goes towards lower row numbers in a
  // reversed table.
  const int page = std::max(visible - 1, 1) * direction;
  // Scroll codes not handled below, such as the one that ends a scroll, keep this -1 and cause no
  // repaint.
  LRESULT reply = -1;
  switch (LOWORD(wparam)) {
    case SB_LINEUP: reply = Send(window, line, visible, -direction); break;
    case SB_LINEDOWN: reply = Send(window, line, visible, direction); break;
    case SB_PAGEUP: reply = Send(window, TWM_SCROLL, visible, -page); break;
    case SB_PAGEDOWN: reply = Send(window, TWM_SCROLL, visible, page); break;
    case SB_THUMBTRACK: {
      // A reversed table's thumb runs the other way, so that its top end shows the last rows.
      const int position = HIWORD(wparam);
      const int thumb = Hasflag(table.mode, TABLEMODE_REVERSE) ? TABLE_THUMBRANGE - position : position;
      reply = Send(window, TWM_THUMB, visible, thumb);
      break;
    }
    default: break;
  }
  if (reply != -1) Repainttable(table, window);
  return 0;
}

// Works on the shift directly, without a message that the owner could answer.
LRESULT Horizontalscroll(Tablewindow& table, HWND window, WPARAM wparam) {
  const int limit = Shiftlimit(table.bar, Clientof(window).width);
  const int w = Charwidth(table);
  int shift = table.shift;
  switch (LOWORD(wparam)) {
    case SB_LINELEFT: shift -= w; break;
    case SB_LINERIGHT: shift += w; break;
    case SB_PAGELEFT: shift -= 8 * w; break;
    case SB_PAGERIGHT: shift += 8 * w; break;
    case SB_THUMBTRACK: shift = Shiftofthumb(HIWORD(wparam), limit); break;
    case SB_LEFT: shift = 0; break;
    case SB_RIGHT: shift = limit; break;
    default: break;
  }
  // One clamp for all cases, so the steps above may overshoot either end.
  shift = std::clamp(shift, 0, limit);
  if (shift != table.shift) {
    table.shift = shift;
    Repainttable(table, window);
  }
  return 0;
}

void Setthumb(HWND window, int bar, int position) {
  SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_POS, 0, 0, 0, 0, 0};
  GetScrollInfo(window, bar, &info);
  // An unchanged thumb is not set again, which spares the redraw of the scroll bar.
  if (info.nMin == 0 && info.nMax == TABLE_THUMBRANGE && info.nPos == position) return;
  info = {sizeof(info), SIF_RANGE | SIF_POS, 0, TABLE_THUMBRANGE, 0, position, 0};
  SetScrollInfo(window, bar, &info, TRUE);
}

LRESULT Updatescrollbars(Tablewindow& table, HWND window) {
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  if (style & WS_VSCROLL) {
    // A scroll by 0 rows is a question: Scrolltable then answers with the thumb position even
    // though nothing moved. The clamp turns a -1 from an owner into 0.
    const LRESULT thumb = Send(window, TWM_SCROLL, Visible(table, window), 0);
    const int position = static_cast<int>(std::clamp<LRESULT>(thumb, 0, TABLE_THUMBRANGE));
    // The counterpart of SB_THUMBTRACK in Verticalscroll; both must mirror the thumb in the same
    // way.
    Setthumb(window, SB_VERT, Hasflag(table.mode, TABLEMODE_REVERSE) ? TABLE_THUMBRANGE - position : position);
  }
  if (style & WS_HSCROLL) {
    Setthumb(window, SB_HORZ, Horizontalthumb(table.shift, Shiftlimit(table.bar, Clientof(window).width)));
  }
  return 0;
}

LRESULT Destroyed(Tablewindow& table, HWND window) {
  KillTimer(window, kAutoscrolltimer);
  if (gTopmostchild == window) gTopmostchild = nullptr;
  // Done while the window still exists and before the table lets go of its handle.
  if (Hasflag(table.mode, TABLEMODE_PLACEMENT)) Savetableappearance(table, window);
  // From here on Selectandscroll and Gettableselectionxy treat the table as one without a window.
  table.window = nullptr;
  return 0;
}

LRESULT Positionchanged(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Another child has changed its position, so the topmost one is put back in front. It is left
  // out itself, or its own change would set off the next.
  if (gTopmostchild && gTopmostchild != window) {
    SetWindowPos(gTopmostchild, HWND_TOP, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  }
  return DefMDIChildProcA(window, message, wparam, lparam);
}

}  // namespace

void Repainttable(const Tablewindow& table, HWND window) {
  // The background is not erased first, which avoids flicker, so the painting has to cover the
  // whole client area.
  InvalidateRect(window, nullptr, FALSE);
  // UpdateWindow paints before it returns; otherwise the paint waits until the message queue has
  // nothing more pressing.
  if (Hasflag(table.mode, TABLEMODE_REPAINTNOW)) UpdateWindow(window);
}

void Repaintbar(const Tablewindow& table, HWND window) {
  // Only the strip of the bar is marked. Its height is 0 when no bar is shown, and then there is
  // nothing to paint.
  const RECT bar{0, 0, Clientof(window).width, Barheight(table)};
  InvalidateRect(window, &bar, FALSE);
  if (Hasflag(table.mode, TABLEMODE_REPAINTNOW)) UpdateWindow(window);
}

extern "C" LRESULT Tablefunction(Tablewindow* table, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!table || !window) return 0;
  // Done ahead of every message, so that the row numbers used by the handlers below refer to the
  // order as it is now.
  if (!Hasflag(table->mode, TABLEMODE_NODATA)) Sortsorteddata(&table->rows, table->rows.criterion);
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: return Mouseinput(*table, window, message, wparam, lparam);
    case WM_TIMER:
      // Timers with other numbers are left alone.
      if (wparam == kAutoscrolltimer) Autoscroll(*table, window);
      return 0;
    case WM_KEYDOWN:
    case TWM_KEY: return Keyinput(*table, window, message, wparam, lparam);
    case WM_SYSKEYDOWN:
    case TWM_SYSKEY: return Syskeyinput(*table, window, message, wparam, lparam);
    case WM_VSCROLL: return Verticalscroll(*table, window, wparam);
    case WM_HSCROLL: return Horizontalscroll(*table, window, wparam);
    case TWM_MENU: return Tablemenu(*table, window, reinterpret_cast<HMENU>(lparam));
    case TWM_SCROLLBARS: return Updatescrollbars(*table, window);
    case TWM_SCROLL:
    case TWM_ALTSCROLL: return Scrolltable(*table, static_cast<int>(wparam), static_cast<int>(lparam));
    case TWM_THUMB: return Thumbtable(*table, static_cast<int>(wparam), static_cast<int>(lparam));
    case TWM_CLICK:
    // By default both clicks select one single row, so dragging moves the selection along rather
    // than widening it.
    case TWM_SHIFTCLICK: return Clicktable(*table, wparam, lparam);
    case TWM_MOVE: return Movetable(*table, static_cast<int>(wparam), static_cast<int>(lparam), gPagestep);
    case TWM_REDRAW: Repainttable(*table, window); return 0;
    case WM_DESTROY: return Destroyed(*table, window);
    case WM_WINDOWPOSCHANGED: return Positionchanged(window, message, wparam, lparam);
    default: return 0;
  }
}

extern "C" void Selectandscroll(Tablewindow* table, int row, int mode) {
  if (!table) return;
  // Without a window there is no height to measure, and SCROLLTO_TOP needs none. The 1 used
  // instead makes Selectrow put the row at the top, and lets even the last row stand there.
  const bool measured = table->window && mode != SCROLLTO_TOP;
  Selectrow(*table, row, mode, measured ? Visible(*table, table->window) : 1);
}

extern "C" int Gettableselectionxy(Tablewindow* table, int column, int* x, int* y) {
  // Set first, so that a caller who ignores the result still finds -1 and not stale numbers.
  if (x) *x = -1;
  if (y) *y = -1;
  if (!table || !table->window || Hasflag(table->mode, TABLEMODE_NODATA) || (!x && !y)) return -1;
  const Client client = Clientof(table->window);
  const int barheight = Barheight(*table);
  const int rowsdown = table->rows.selectedrow - table->firstrow;
  POINT point{std::clamp(Columnleft(table->bar, std::max(column, 0)) - table->shift, 0, client.width),
              std::min(rowsdown > 0 ? barheight + rowsdown * Rowheight(*table) : barheight, client.height)};
  ClientToScreen(table->window, &point);
  if (x) *x = point.x;
  if (y) *y = point.y;
  return 0;
}

extern "C" void Getkeymodifiers(UINT message, LPARAM lparam, int* shift, int* ctrl) {
  int shiftdown = 0;
  int ctrldown = 0;
  if (message == TWM_KEY || message == TWM_SYSKEY) {
    // The table's own key messages carry the modifiers, Shift in the low word and Ctrl in the high
    // one, so they do not depend on the keyboard's state. Other messages than keys give 0 for
    // both.
    shiftdown = LOWORD(lparam);
    ctrldown = HIWORD(lparam);
  } else if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
    shiftdown = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    ctrldown = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  }
  if (shift) *shift = shiftdown;
  if (ctrl) *ctrl = ctrldown;
}
