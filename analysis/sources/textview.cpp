// The lines of a text file in a table window: drawing, scrolling, selection, the text search and line jumps, and
// the text windows, which show any file the user picks.
#include "analysis/sources/textview.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "analysis/debuginfo/debuginfo.h"
#include "analysis/sources/cache.h"
#include "analysis/sources/sources.h"
#include "base/text.h"
#include "engine/settings/options.h"
#include "engine/startup/startup.h"
#include "framework/dialogs/textsearch.h"
#include "framework/schemes/schemes.h"
#include "framework/table/layout.h"
#include "framework/table/ownmenu.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/debuginfo.h"
#include "karveth/dialogs.h"
#include "karveth/messages.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "karveth/threads.h"

namespace {

constexpr int kThumbrange = 0x4000;
constexpr int kMaxoutput = 255;
constexpr int kMaxtab = 8;
constexpr uint32_t kTextwindowmode =
    TABLEMODE_TOPMOST | TABLEMODE_CLASSKEY | TABLEMODE_NODATA | TABLEMODE_APPEARANCE | TABLEMODE_COPYMENU;

enum Commonmenu : UINT { kFind = 111, kFindnext = 112, kGotoline = 113 };

int Linecount(Sourceview& view) { return static_cast<int>(Viewtext(view).linecount); }

int Thumbof(Sourceview& view, int rows) {
  const int count = Linecount(view);
  if (count <= rows) return 0;
  return static_cast<int>(int64_t{view.topline} * kThumbrange / (count - rows));
}

void Clearfound(Sourceview& view) { view.foundfirst = view.foundend = 0; }
bool Hasfound(const Sourceview& view) { return view.foundfirst != view.foundend; }

// Keys that change no text and keep the found highlight.
bool Keepshighlight(WPARAM key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_PAUSE:
    case VK_CAPITAL:
    case VK_SNAPSHOT:
    case VK_HELP:
    case VK_NUMLOCK:
    case VK_SCROLL: return true;
    default: return false;
  }
}

void Selectline(Sourceview& view, uint32_t line) {
  view.selfirst = line;
  view.selend = line + 1;
  view.anchor = line;
}

void Gotoline(HWND window, Sourceview& view) {
  if (Linecount(view) == 0) return;
  uint32_t line = view.selfirst + 1;
  const POINT at = Viewdialogpoint(view);
  if (Getlinexy("Enter line number", &line, at.x, at.y) != 0) return;
  line = std::min<uint32_t>(line, static_cast<uint32_t>(Linecount(view)));
  if (line != 0) --line;
  Scrolltoline(&view, line, 0);
  Selectline(view, line);
  InvalidateRect(window, nullptr, FALSE);
}

// The row marks of the source window: EIP inverse, breakpoints on the highlighted background.
void Makemarks(Sourceview& view, int rows) {
  view.marks.assign(static_cast<size_t>(std::max(rows, 0)), DRAWFLAG_MASK);
  view.markedrows = rows;
  auto rowofaddress = [&](uint32_t address) -> int {
    const Sourceline* line = Getlinefromaddress(address);
    if (!line) return -1;
    // A line of another file with the same number is not a line of this one.
    char path[PATHLEN];
    if (Getsourcepath(line->namekey, path) == 0 || !Equalnocase(path, view.file.path)) return -1;
    const int64_t row = int64_t{line->line} - view.topline;
    return row >= 0 && row < rows ? static_cast<int>(row) : -1;
  };
  const int status = Getstatus();
  if (status != RUNSTATUS_RUNNING && status != RUNSTATUS_CLOSING) {
    const Thread* thread = Findthread(Getcputhreadid());
    if (thread && thread->registersvalid) {
      const int row = rowofaddress(thread->registers.eip);
      if (row >= 0) view.marks[static_cast<size_t>(row)] = DRAWFLAG_INVERSE;
    }
  }
  uint32_t type = 0;
  for (uint32_t address = Getnextbreakpoint(view.rangestart, &type, nullptr);
       address != 0 && address < view.rangeend; address = Getnextbreakpoint(address + 1, &type, nullptr)) {
    if ((type & BPTYPE_ACTIVE) == 0) continue;
    const int row = rowofaddress(address);
    if (row < 0) continue;
    uint8_t& mark = view.marks[static_cast<size_t>(row)];
    mark |= DRAWFLAG_HILITEBK;
    char name[TEXTLEN];
    if (Findname(address, NAMETYPE_BPCONDITION, name) || Findname(address, NAMETYPE_BPLOG, name) ||
        Findname(address, NAMETYPE_BPCOMMANDS, name))
      mark |= DRAWFLAG_SELECTED;
    if (address == 0xFFFFFFFF) break;
  }
}

int Drawlinenumber(Sourceview& view, uint32_t line, int row, char* text, char* mask, int* flags) {
  const std::span<char> out(text, TEXTLEN);
  if (!view.sourcewindow || row >= static_cast<int>(view.marks.size())) {
    *flags = DRAWFLAG_GREY;
    return Formattext(out, "%5li.", static_cast<long>(line + 1));
  }
  *flags = view.marks[static_cast<size_t>(row)];
  const bool hascode = Getaddressfromline(view.rangestart, view.rangeend, view.file.path, line) != 0;
  const int length = Formattext(out, "%c%5li.", hascode ? '>' : ' ', static_cast<long>(line + 1));
  mask[0] = 0;
  std::fill(mask + 1, mask + length, static_cast<char>(CHARATTR_GREY));
  return length;
}

int Drawlinetext(Sourceview& view, const Sourcetext& file, uint32_t line, char* text, char* mask, int* flags) {
  gTabstops = std::clamp(gTabstops, 1, kMaxtab);
  const std::string_view characters = Sourcelinetext(file, line);
  const bool found = Hasfound(view) && line == view.foundline;
  int length = 0;
  for (size_t column = 0; column < characters.size() && length < kMaxoutput; ++column) {
    const bool lit = found && static_cast<int>(column) >= view.foundfirst && static_cast<int>(column) < view.foundend;
    const int count = characters[column] == '\t' ? gTabstops - length % gTabstops : 1;
    for (int i = 0; i < count && length < kMaxoutput; ++i) {
      text[length] = characters[column] == '\t' ? ' ' : characters[column];
      mask[length++] = static_cast<char>(lit ? CHARATTR_HILITEBK : 0);
    }
  }
  mask[length] = 0;
  text[length++] = ' ';
  if (found) *flags |= DRAWFLAG_MASK;
  if (line >= view.selfirst && line < view.selend) *flags |= DRAWFLAG_SELECTED;
  return length;
}

}  // namespace

const Sourcetext& Viewtext(Sourceview& view) {
  if (!view.sourcewindow || view.file.path[0] == '\0') return view.file;
  if (Findcachedtext(view.file.path, view.file.text)) return view.file;
  // The cache let the file go: take it in again by its path, or show nothing.
  char path[PATHLEN];
  Copytext(path, view.file.path);
  const Sourcetext* entry = Cachesourcefile(path);
  if (entry) {
    view.file = *entry;
  } else {
    view.file = Sourcetext{};
  }
  return view.file;
}

void Setupview(Sourceview& view, int linewidth, uint32_t mode) {
  view.table.rows.items = &view;
  view.table.rows.selectedrow = -1;
  if (view.table.bar.columns != 0) return;
  view.table.bar.columns = 2;
  view.table.bar.title[0] = const_cast<char*>("Line");
  view.table.bar.title[1] = const_cast<char*>("Source");
  view.table.bar.defaultwidth[0] = linewidth;
  view.table.bar.defaultwidth[1] = 256;
  view.table.bar.mode[0] = view.table.bar.mode[1] = COLUMNMODE_FLAT;
  view.table.barshown = 0;
  view.table.font = view.table.bar.font = gDefaultfont;
  view.table.colours = static_cast<int16_t>(gDefaultcolours);
  view.table.hscroll = static_cast<int16_t>(gHorizontalscroll != 0);
  view.table.highlighting = 0;
  view.table.shift = 0;
  view.table.mode = mode;
  Defaultbar(&view.table.bar);
}

int Scrolltoline(Sourceview* view, uint32_t line, int column) {
  if (!view) return -1;
  RECT client{};
  if (view->table.window) GetClientRect(view->table.window, &client);
  const int font = std::clamp(view->table.bar.font, 0, FONTS - 1);
  const int lineheight = std::max(gLineheight[font], 1);
  const int charwidth = std::max(gCharwidth[font], 1);
  const int rows = std::max(static_cast<int>(client.bottom - Barheight(view->table)) / lineheight, 0);
  const int half = rows / 2;
  const int64_t target = line;
  const int64_t top = view->topline;
  if (target == top - 1) {
    view->topline = static_cast<int32_t>(target);
  } else if (target < top && target > half) {
    view->topline = static_cast<int32_t>(target - half);
  } else if (target < top) {
    view->topline = 0;
  } else if (target == top + rows) {
    view->topline = static_cast<int32_t>(target - rows + 1);
  } else if (target > top + rows) {
    view->topline = static_cast<int32_t>(target - half);
  }
  const int x = column * charwidth + view->table.bar.width[0];
  if (x < view->table.shift || x > view->table.shift + client.right - charwidth)
    view->table.shift = std::max(x - charwidth / 2, 0);
  return 0;
}

POINT Viewdialogpoint(Sourceview& view) {
  RECT client{};
  GetClientRect(view.table.window, &client);
  const int font = std::clamp(view.table.font, 0, FONTS - 1);
  const int barheight = view.table.barshown > 0 ? gLineheight[std::clamp(view.table.bar.font, 0, FONTS - 1)] + 4 : 0;
  POINT point{std::clamp(view.table.bar.width[0] - view.table.shift, 0, static_cast<int>(client.right)),
              std::clamp(static_cast<int>((int64_t{view.selfirst} - view.topline) * gLineheight[font]), barheight,
                         std::max(barheight, static_cast<int>(client.bottom)))};
  ClientToScreen(view.table.window, &point);
  return point;
}

int Findsourcetext(Sourceview* view, int next, int x, int y) {
  if (!view) return -1;
  if (!next || gSourcesearchtext[0] == '\0') {
    if (Getsourcetextxy(gSourcesearchtext, 0, view->table.font, x, y) < 0) return -1;
  }
  const Sourcetext& file = Viewtext(*view);
  uint32_t line = gSrcsearchentirescope && !gSrcsearchinselection ? 0 : view->selfirst;
  int column = 0;
  if (next && Hasfound(*view)) {
    line = view->foundline;
    column = view->foundend;
  }
  const uint32_t limit = gSrcsearchinselection ? view->selend : file.linecount;
  if (Searchsourcetext(&file, &line, &column, limit) != 0) {
    Flash("Search string not found");
    return -1;
  }
  view->foundline = line;
  view->foundfirst = column;
  view->foundend = column + static_cast<int>(strlen(gSourcesearchtext));
  if (!gSrcsearchinselection) Selectline(*view, line);
  Scrolltoline(view, line, column);
  InvalidateRect(view->table.window, nullptr, FALSE);
  return 0;
}

int Drawsourceline(char* text, char* mask, int* flags, void* item, int column) {
  if (!item || column > 1) return 0;
  auto& view = *reinterpret_cast<Sourceview*>(static_cast<Tablewindow*>(item));
  const int row = view.table.firstrow;
  if (view.sourcewindow && view.table.rows.count > 0) {
    Makemarks(view, view.table.rows.count);
    view.table.rows.count = 0;
  }
  const Sourcetext& file = Viewtext(view);
  const int64_t line = int64_t{view.topline} + row;
  if (line < 0 || line >= file.linecount) return 0;
  if (column == 0) return Drawlinenumber(view, static_cast<uint32_t>(line), row, text, mask, flags);
  return Drawlinetext(view, file, static_cast<uint32_t>(line), text, mask, flags);
}

bool Commonkey(HWND window, Sourceview& view, WPARAM key, int shift, int ctrl) {
  const bool prefix = std::exchange(view.findprefix, false);
  if ((ctrl && (key == 'F' || key == 'S')) || (prefix && key == 'F')) {
    const POINT at = Viewdialogpoint(view);
    Findsourcetext(&view, 0, at.x, at.y);
    return true;
  }
  if (ctrl && key == 'L') {
    const POINT at = Viewdialogpoint(view);
    Findsourcetext(&view, 1, at.x, at.y);
    return true;
  }
  if (ctrl && key == 'G') {
    Gotoline(window, view);
    return true;
  }
  if (ctrl && key == 'Q') {
    view.findprefix = true;
    return true;
  }
  (void)shift;
  if (!Keepshighlight(key) && Hasfound(view)) {
    Clearfound(view);
    InvalidateRect(window, nullptr, FALSE);
  }
  return false;
}

void Addcommonmenuitems(HMENU menu, Sourceview& view) {
  if (Linecount(view) == 0) return;
  AppendMenuA(menu, MF_STRING, kFind, "Find\tCtrl+S");
  if (gSourcesearchtext[0] != '\0') AppendMenuA(menu, MF_STRING, kFindnext, "Find next\tCtrl+L");
  AppendMenuA(menu, MF_STRING, kGotoline, "Go to line\tCtrl+G");
}

bool Commonmenucommand(HWND window, Sourceview& view, UINT command) {
  const POINT at = Viewdialogpoint(view);
  switch (command) {
    case kFind: Findsourcetext(&view, 0, at.x, at.y); return true;
    case kFindnext: Findsourcetext(&view, 1, at.x, at.y); return true;
    case kGotoline: Gotoline(window, view); return true;
    default: return false;
  }
}

LRESULT Viewmessage(Sourceview& view, HWND window, UINT message, WPARAM wparam, LPARAM lparam, bool& handled) {
  handled = true;
  const int count = Linecount(view);
  switch (message) {
    case TWM_SCROLL:
    case TWM_ALTSCROLL:
    case TWM_THUMB: {
      const int rows = static_cast<int>(wparam);
      int64_t top = message == TWM_THUMB ? int64_t{std::max(count - rows, 0)} * lparam / kThumbrange
                                         : int64_t{view.topline} + lparam;
      top = std::max<int64_t>(std::min<int64_t>(top, count - rows), 0);
      if (top == view.topline && lparam != 0) return -1;
      view.topline = static_cast<int32_t>(top);
      return Thumbof(view, rows);
    }
    case TWM_CLICK: {
      const bool hadfound = Hasfound(view);
      Clearfound(view);
      const int64_t line = int64_t{view.topline} + lparam;
      if (line >= count) return hadfound ? 1 : -1;
      const bool changed = view.selfirst != line || view.selend != line + 1;
      Selectline(view, static_cast<uint32_t>(line));
      return changed || hadfound ? 1 : 0;
    }
    case TWM_SHIFTCLICK: {
      if (count == 0) return 0;
      const bool hadfound = Hasfound(view);
      Clearfound(view);
      const auto line = static_cast<uint32_t>(std::clamp<int64_t>(int64_t{view.topline} + lparam, 0, count - 1));
      const uint32_t first = std::min(line, view.anchor), end = std::max(line, view.anchor) + 1;
      const bool changed = first != view.selfirst || end != view.selend;
      view.selfirst = first;
      view.selend = end;
      return changed || hadfound ? 1 : 0;
    }
    case TWM_MOVE: {
      const int rows = static_cast<int>(wparam);
      const int last = std::max(count - rows, 0);
      if (lparam == TWM_MOVEFIRST) {
        view.topline = 0;
      } else if (lparam == TWM_MOVELAST) {
        view.topline = last;
      } else {
        view.topline = static_cast<int32_t>(std::clamp<int64_t>(int64_t{view.topline} + lparam, 0, last));
      }
      return Thumbof(view, rows);
    }
    case WM_WINDOWPOSCHANGED:
    case WM_SYSKEYDOWN:
    case WM_TIMER:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case TWM_SCROLLBARS:
    case WM_RBUTTONDBLCLK: return Tablefunction(&view.table, window, message, wparam, lparam);
    default:
      if (message >= WM_MOUSEMOVE && message <= WM_RBUTTONDOWN)
        return Tablefunction(&view.table, window, message, wparam, lparam);
      handled = false;
      return 0;
  }
}

// ---------------------------------------------------------------------------------------------------------------------
// Text windows.

namespace {

Sourceview* Viewofwindow(HWND window) { return reinterpret_cast<Sourceview*>(GetWindowLongPtrA(window, 0)); }

LRESULT Textmenu(HWND window, Sourceview& view) {
  HMENU menu = CreatePopupMenu();
  Addcommonmenuitems(menu, view);
  const UINT command = Trackownmenu(view.table, window, menu);
  return Commonmenucommand(window, view, command) ? 1 : 0;
}

LRESULT CALLBACK Textwindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Sourceview* view = Viewofwindow(window);
  if (!view) return DefMDIChildProcA(window, message, wparam, lparam);
  switch (message) {
    case WM_PAINT: Painttable(window, &view->table, Drawsourceline); return 0;
    case WM_KEYDOWN: {
      int shift = 0, ctrl = 0;
      Getkeymodifiers(message, lparam, &shift, &ctrl);
      if (Commonkey(window, *view, wparam, shift, ctrl)) return 0;
      return Tablefunction(&view->table, window, message, wparam, lparam);
    }
    case TWM_MENU: return Textmenu(window, *view);
    case WM_DESTROY: {
      Tablefunction(&view->table, window, message, wparam, lparam);
      SetWindowLongPtrA(window, 0, 0);
      Freesourcetext(&view->file);
      delete view;
      return DefMDIChildProcA(window, message, wparam, lparam);
    }
    default: break;
  }
  bool handled = false;
  const LRESULT reply = Viewmessage(*view, window, message, wparam, lparam, handled);
  return handled ? reply : DefMDIChildProcA(window, message, wparam, lparam);
}

}  // namespace

HWND Createtextfilewindow(const char* path) {
  if (!path || path[0] == '\0') return nullptr;
  if (Registerkxclass("ASHOWTEXT", "ICO_SOURCE", Textwindowproc) != 0) return nullptr;
  auto* view = new (std::nothrow) Sourceview;
  if (!view) return nullptr;
  if (Loadsourcetext(path, &view->file) != 0) {
    delete view;
    return nullptr;
  }
  Setupview(*view, 7, kTextwindowmode);
  HWND window = Newtablewindow(&view->table, 20, 2, "ASHOWTEXT", Formatted("File %s", path).c_str());
  if (!window) {
    Freesourcetext(&view->file);
    delete view;
    return nullptr;
  }
  SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(view));
  SendMessageA(gMdiclient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
  SetFocus(window);
  InvalidateRect(window, nullptr, FALSE);
  return window;
}
