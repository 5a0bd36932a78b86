// What the engine's list windows do alike.
#include "engine/listwindows/listwindow.h"

#include "engine/breakpoints/memory.h"
#include "engine/plugins/plugins.h"
#include "engine/settings/options.h"
#include "engine/startup/startup.h"
#include "framework/table/ownmenu.h"
#include "karveth/cpu.h"
#include "karveth/sorteddata.h"

void Setupbar(Tablewindow& table, std::span<const Columnspec> columns, uint32_t mode) {
  if (table.bar.columns != 0) return;
  table.bar.columns = static_cast<int32_t>(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    table.bar.title[i] = const_cast<char*>(columns[i].title);
    table.bar.defaultwidth[i] = columns[i].width;
    table.bar.mode[i] = columns[i].mode;
  }
  table.barshown = 1;
  table.hscroll = static_cast<int16_t>(gHorizontalscroll != 0);
  table.font = gDefaultfont;
  table.bar.font = gDefaultfont;
  table.colours = static_cast<int16_t>(gDefaultcolours);
  table.shift = 0;
  table.mode = mode;
  Defaultbar(&table.bar);
}

HWND Openlistwindow(Tablewindow& table, const char* classname, const char* icon, WNDPROC procedure,
                    const char* title, int rows, int columns) {
  HWND window = table.window;
  if (window) {
    InvalidateRect(window, nullptr, FALSE);
  } else {
    if (Registerkxclass(classname, icon, procedure) != 0) return nullptr;
    window = Newtablewindow(&table, rows, columns, classname, title);
    if (!window) return nullptr;
  }
  SendMessageA(gMdiclient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
  if (!IsZoomed(window)) SendMessageA(gMdiclient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(window), 0);
  SetFocus(window);
  return window;
}

void* Selecteditem(Tablewindow& table) { return Getsortedbyselection(&table.rows, table.rows.selectedrow); }

LRESULT Offerkeytoplugins(int origin, UINT message, WPARAM key, LPARAM lparam, void* item) {
  int shift = 0, ctrl = 0;
  Getkeymodifiers(message, lparam, &shift, &ctrl);
  const int alt = message == WM_SYSKEYDOWN || message == TWM_SYSKEY;
  return Callpluginshortcut(origin, ctrl, alt, shift, static_cast<int>(key), item);
}

UINT Tracklistmenu(Tablewindow& table, HWND window, HMENU menu, int origin, void* item) {
  Addpluginmenuitems(menu, origin, item);
  const UINT command = Trackownmenu(table, window, menu);
  Destroypluginpopupmenus();
  return command;
}

POINT Dialogpoint(Tablewindow& table, int column) {
  POINT point{-1, -1};
  int x = -1, y = -1;
  if (Gettableselectionxy(&table, column, &x, &y) == 0) point = {x, y};
  return point;
}

void Followincode(uint32_t address) { Setcpu(0, address, 0, 0, CPUMODE_PUSHCODEPLACE | CPUMODE_FOCUSCODE); }

LRESULT Defaultlistproc(Tablewindow& table, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const bool mouse = message >= WM_MOUSEMOVE && message <= WM_RBUTTONDBLCLK;
  const bool tablemessage = message >= TWM_MENU && message <= TWM_MOVE;
  switch (message) {
    case WM_TIMER:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_WINDOWPOSCHANGED:
    case TWM_KEY:
    case TWM_SYSKEY:
    case TWM_REDRAW: return Tablefunction(&table, window, message, wparam, lparam);
    case WM_DESTROY:
      Tablefunction(&table, window, message, wparam, lparam);
      return DefMDIChildProcA(window, message, wparam, lparam);
    default:
      if (mouse || tablemessage) return Tablefunction(&table, window, message, wparam, lparam);
      return DefMDIChildProcA(window, message, wparam, lparam);
  }
}

void Addmembreakpointitems(HMENU menu) {
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, LISTCMD_MEMBPACCESS, "Set memory breakpoint on &access");
  AppendMenuA(menu, MF_STRING, LISTCMD_MEMBPWRITE, "Set memory breakpoint on &write");
  if (const Membreakpointstate membreakpoint = Getmembreakpoint(); membreakpoint.size != 0)
    AppendMenuA(menu, MF_STRING, LISTCMD_MEMBPREMOVE,
                membreakpoint.internal ? "Remove SFX &memory breakpoint" : "Remove &memory breakpoint");
}
