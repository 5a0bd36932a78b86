// Table windows as MDI children: their classes, creation with the saved settings, saving, and broadcasts.
#include <algorithm>

#include "base/flags.h"
#include "engine/calldll/calldll.h"
#include "engine/startup/startup.h"
#include "framework/frame/mdi.h"
#include "framework/schemes/profile.h"
#include "framework/schemes/schemes.h"
#include "framework/table/appearance.h"
#include "framework/table/layout.h"
#include "framework/table/options.h"
#include "framework/table/tablewindow.h"
#include "karveth/messages.h"

namespace {

constexpr int kExtrawindowbytes = 32;
constexpr int kMinimumrows = 5;
constexpr int kMinimumcolumns = 2;
// A last column that runs to the end of the line counts this many characters in a new window's width.
constexpr int kToendcharacters = 50;

// The key of a window's settings: its class name with TABLEMODE_CLASSKEY, else its title, which with
// TABLEMODE_PLACEMENT loses what follows a dash (a title "Memory map - ..." is kept under "Memory map").
Text Settingskey(const Tablewindow& table, std::string_view classname, std::string_view title) {
  const Text key(Hasflag(table.mode, TABLEMODE_CLASSKEY) ? classname : title);
  return Hasflag(table.mode, TABLEMODE_PLACEMENT) ? Placementkey(key.view()) : key;
}

struct Size {
  int width;
  int height;
};

Size Clientsizefor(const Tablewindow& table, int rows, int columns) {
  const Columnbar& bar = table.bar;
  const int count = std::min(std::max(columns, kMinimumcolumns), Columncount(bar));
  int width = GetSystemMetrics(SM_CXVSCROLL) - 1;
  for (int i = 0; i < count; ++i) {
    const bool toend = i == Columncount(bar) - 1 && bar.defaultwidth[i] == TABLE_TOEND;
    width += toend ? kToendcharacters * Charwidth(table) : bar.width[i];
  }
  int height = std::max(rows, kMinimumrows) * Rowheight(table);
  if (table.hscroll != 0) height += GetSystemMetrics(SM_CYHSCROLL);
  if (table.barshown == 1) height += Barheight(table);
  return {width, height};
}

constexpr DWORD kFramestyle = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;

Size Windowsizefor(Size client) {
  RECT rect{0, 0, client.width, client.height};
  AdjustWindowRectEx(&rect, kFramestyle, FALSE, WS_EX_MDICHILD);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

Size Mdiclientsize() {
  RECT rect{};
  GetClientRect(gMdiclient, &rect);
  return {rect.right, rect.bottom};
}

struct Broadcastround {
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  LRESULT reply;
};

BOOL CALLBACK Broadcasttochild(HWND window, LPARAM data) {
  auto& round = *reinterpret_cast<Broadcastround*>(data);
  if (GetParent(window) != gMdiclient) return TRUE;
  round.reply = SendMessageA(window, round.message, round.wparam, round.lparam);
  return round.reply != TWM_CLAIMED;
}

}  // namespace

extern "C" int Registerkxclass(const char* classname, const char* iconname, WNDPROC windowproc) {
  if (!classname || !windowproc) return -1;
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA existing{};
  if (GetClassInfoA(instance, classname, &existing)) return 0;
  WNDCLASSA windowclass{};
  windowclass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  windowclass.lpfnWndProc = windowproc;
  windowclass.cbWndExtra = kExtrawindowbytes;
  windowclass.hInstance = instance;
  windowclass.hIcon = iconname && *iconname ? LoadIconA(instance, iconname) : nullptr;
  windowclass.lpszClassName = classname;
  return RegisterClassA(&windowclass) ? 0 : -1;
}

extern "C" HWND Newtablewindow(Tablewindow* table, int rows, int columns, const char* classname, const char* title) {
  if (!table || !classname) return nullptr;
  if (!title) title = classname;
  const Text key = Settingskey(*table, classname, title);
  const bool restore = gRestorepositions != 0;
  if (restore && Hasany(table->mode, TABLEMODE_PLACEMENT | TABLEMODE_CLASSKEY)) {
    Applyappearance(*table, Readprofile("Appearance", key.c_str()).view());
    if (gRestorecolumnwidths) Applycolumns(table->bar, Readprofile("Columns", key.c_str()).view());
  }
  Size size = Windowsizefor(Clientsizefor(*table, rows, columns));
  int x = CW_USEDEFAULT;
  int y = CW_USEDEFAULT;
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | kFramestyle | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VSCROLL;
  if (!Hasflag(table->mode, TABLEMODE_NOHSCROLL)) style |= WS_HSCROLL;
  const Size mdi = Mdiclientsize();
  if (restore && Hasflag(table->mode, TABLEMODE_PLACEMENT)) {
    if (const auto placement = Readplacement(Readprofile("Placement", key.c_str()).view())) {
      x = placement->x;
      y = placement->y;
      size = {placement->width, placement->height};
      if (!gScrollmdi) {
        const int right = mdi.width - GetSystemMetrics(SM_CXSIZE) - GetSystemMetrics(SM_CXFRAME);
        const int bottom = mdi.height - GetSystemMetrics(SM_CYSIZE) - GetSystemMetrics(SM_CYFRAME);
        x = std::clamp(x, 0, std::max(right, 0));
        y = std::clamp(y, 0, std::max(bottom, 0));
      }
      if (gRestoringwindows && placement->show == SW_SHOWMAXIMIZED) style |= WS_MAXIMIZE;
      if (gRestoringwindows && placement->show == SW_SHOWMINIMIZED) style |= WS_MINIMIZE;
    }
  }
  size.width = std::min(size.width, mdi.width);
  size.height = std::min(size.height, mdi.height);
  const HWND window = Createmdichild(classname, title, style, x, y, size.width, size.height);
  table->window = window;
  if (window && !Hasflag(table->mode, TABLEMODE_NOHSCROLL)) ShowScrollBar(window, SB_HORZ, table->hscroll != 0);
  return window;
}

extern "C" HWND Quicktablewindow(Tablewindow* table, int rows, int columns, const char* classname,
                                 const char* title) {
  if (!table) return nullptr;
  if (const HWND window = table->window) {
    InvalidateRect(window, nullptr, FALSE);
    SendMessageA(gMdiclient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
    if (!IsZoomed(window)) SendMessageA(gMdiclient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(window), 0);
    SetFocus(window);
    return window;
  }
  table->font = gDefaultfont;
  table->bar.font = gDefaultfont;
  Defaultbar(&table->bar);
  table->bar.capture = BARCAPTURE_NONE;
  table->barshown = 1;
  table->hscroll = static_cast<int16_t>(gHorizontalscroll != 0);
  table->colours = static_cast<int16_t>(gDefaultcolours);
  table->shift = 0;
  return Newtablewindow(table, rows, columns, classname, title);
}

extern "C" void Destroymdichild(HWND window) {
  SendMessageA(gMdiclient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
}

extern "C" LRESULT Broadcast(UINT message, WPARAM wparam, LPARAM lparam) {
  Broadcastround round{message, wparam, lparam, 0};
  if (gMdiclient) EnumChildWindows(gMdiclient, Broadcasttochild, reinterpret_cast<LPARAM>(&round));
  if (gCalldlldialog) SendMessageA(gCalldlldialog, message, wparam, lparam);
  return round.reply;
}

void Savetableappearance(Tablewindow& table, HWND window) {
  char classname[TEXTLEN] = "";
  char title[TEXTLEN] = "";
  GetClassNameA(window, classname, sizeof(classname));
  GetWindowTextA(window, title, sizeof(title));
  const Text key = Settingskey(table, classname, title);
  if (Hasflag(table.mode, TABLEMODE_PLACEMENT)) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    GetWindowPlacement(window, &placement);
    const RECT& normal = placement.rcNormalPosition;
    const Placement saved{normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top,
                          static_cast<int>(placement.showCmd)};
    Writeprofile("Placement", key.c_str(), Formatplacement(saved).c_str());
  }
  if (Hasany(table.mode, TABLEMODE_PLACEMENT | TABLEMODE_CLASSKEY)) {
    Writeprofile("Appearance", key.c_str(), Formatappearance(table).c_str());
    Writeprofile("Columns", key.c_str(), Formatcolumns(table.bar).c_str());
  }
}
