// The source window: the source file of a code address, with the line of EIP and the lines with breakpoints marked,
// breakpoints set and run to by line, and each line's code one key away in the disassembler.
#include <algorithm>

#include "analysis/debuginfo/debuginfo.h"
#include "analysis/sources/cache.h"
#include "analysis/sources/host.h"
#include "analysis/sources/sources.h"
#include "analysis/sources/textview.h"
#include "base/path.h"
#include "base/text.h"
#include "engine/startup/startup.h"
#include "framework/table/ownmenu.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/debuginfo.h"
#include "karveth/run.h"
#include "karveth/threads.h"

Sourceview gSourcewindow;

namespace {

constexpr uint32_t kSourcewindowmode =
    TABLEMODE_TOPMOST | TABLEMODE_PLACEMENT | TABLEMODE_NODATA | TABLEMODE_APPEARANCE | TABLEMODE_COPYMENU;
constexpr uint32_t kShowcode = CPUMODE_PUSHCODEPLACE | CPUMODE_CENTRE | CPUMODE_FOCUSCODE;  // 13
constexpr int kStepmoderun = 1;
constexpr int kNewcommand = 1;

enum Sourcemenu : UINT {
  kTogglebreakpoint = 31,
  kConditionalbreakpoint = 32,
  kLogbreakpoint = 33,
  kRuntoselection = 34,
  kViewindisassembler = 114,
};

// The address of the code of the selected line, 0 when it has none.
uint32_t Selectedaddress() {
  if (gSourcewindow.file.path[0] == '\0') return 0;
  return Getaddressfromline(0, 0xFFFFFFFF, gSourcewindow.file.path, gSourcewindow.selfirst);
}

bool Eipisat(uint32_t address) {
  const Thread* thread = Findthread(Getcputhreadid());
  return thread && thread->registersvalid && thread->registers.eip == address;
}

void Settitle() {
  HWND window = gSourcewindow.table.window;
  if (!window) return;
  const char* path = gSourcewindow.file.path;
  if (path[0] == '\0') {
    SetWindowTextA(window, "Source");
    return;
  }
  const std::string_view name = Filenameof(path);
  SetWindowTextA(window, Formatted("Source - %.*s (%s)", static_cast<int>(name.size()), name.data(), path).c_str());
}

void Breakpointkey(uint32_t address, int key, int shift) {
  const POINT at = Viewdialogpoint(gSourcewindow);
  Manualbreakpointxy(address, key, shift, 0, gSourcewindow.table.font, at.x, at.y);
}

bool Sourcecommand(UINT command) {
  const uint32_t address = Selectedaddress();
  if (address == 0) return false;
  switch (command) {
    case kTogglebreakpoint: Breakpointkey(address, VK_F2, 0); return true;
    case kConditionalbreakpoint: Breakpointkey(address, VK_F2, 1); return true;
    case kLogbreakpoint: Breakpointkey(address, VK_F4, 1); return true;
    case kRuntoselection:
      if (!Eipisat(address)) Go(0, address, kStepmoderun, 0, kNewcommand);
      return true;
    case kViewindisassembler: Setcpu(0, address, 0, 0, kShowcode); return true;
    default: return false;
  }
}

bool Sourcekey(WPARAM key, int shift, int ctrl) {
  if (key == VK_F2 && !ctrl) return Sourcecommand(shift ? kConditionalbreakpoint : kTogglebreakpoint);
  if (key == VK_F4 && !ctrl && !shift) return Sourcecommand(kRuntoselection);
  if (key == VK_F4 && !ctrl && shift) return Sourcecommand(kLogbreakpoint);
  if (key == VK_F5 && ctrl) return Sourcecommand(kViewindisassembler);
  // The key list of the table has no Enter, so the window follows the line itself.
  if (key == VK_RETURN && !ctrl) return Sourcecommand(kViewindisassembler);
  return false;
}

LRESULT Sourcemenu(HWND window) {
  HMENU menu = CreatePopupMenu();
  const uint32_t address = Selectedaddress();
  if (address != 0) {
    AppendMenuA(menu, MF_STRING, kTogglebreakpoint, "&Toggle breakpoint\tF2");
    AppendMenuA(menu, MF_STRING, kConditionalbreakpoint, "&Conditional breakpoint\tShift+F2");
    AppendMenuA(menu, MF_STRING, kLogbreakpoint, "Conditional &log breakpoint\tShift+F4");
    if (!Eipisat(address)) AppendMenuA(menu, MF_STRING, kRuntoselection, "&Run to selection\tF4");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  }
  Addcommonmenuitems(menu, gSourcewindow);
  if (address != 0 && Viewtext(gSourcewindow).linecount > 0)
    AppendMenuA(menu, MF_STRING, kViewindisassembler, "View in Disassembler\tCtrl+F5");
  const UINT command = Trackownmenu(gSourcewindow.table, window, menu);
  const bool done = Commonmenucommand(window, gSourcewindow, command) || Sourcecommand(command);
  if (done) InvalidateRect(window, nullptr, FALSE);
  return done ? 1 : 0;
}

LRESULT CALLBACK Sourcewindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: Painttable(window, &gSourcewindow.table, Drawsourceline); return 0;
    case WM_KEYDOWN: {
      int shift = 0, ctrl = 0;
      Getkeymodifiers(message, lparam, &shift, &ctrl);
      if (Sourcekey(wparam, shift, ctrl)) return 0;
      if (Commonkey(window, gSourcewindow, wparam, shift, ctrl)) return 0;
      return Tablefunction(&gSourcewindow.table, window, message, wparam, lparam);
    }
    case TWM_MENU: return Sourcemenu(window);
    case TWM_FOLLOW: Sourcecommand(kViewindisassembler); return 1;
    case TWM_CLOSING: gRestorewindows |= RESTORE_SOURCE; return 0;
    case TWM_REDRAW:
    case TWM_CPUCHANGED:
    case TWM_BPCHANGED: InvalidateRect(window, nullptr, FALSE); return 0;
    case WM_DESTROY:
      Tablefunction(&gSourcewindow.table, window, message, wparam, lparam);
      return DefMDIChildProcA(window, message, wparam, lparam);
    default: break;
  }
  bool handled = false;
  const LRESULT reply = Viewmessage(gSourcewindow, window, message, wparam, lparam, handled);
  return handled ? reply : DefMDIChildProcA(window, message, wparam, lparam);
}

}  // namespace

HWND Showsourcefile(const char* path, uint32_t line, int activate) {
  const bool withfile = path && path[0] != '\0';
  const Sourcetext* entry = nullptr;
  if (withfile) {
    entry = Cachesourcefile(path);
    if (!entry) return nullptr;
  }
  gSourcewindow.sourcewindow = true;
  gSourcewindow.rangestart = 0;
  gSourcewindow.rangeend = 0xFFFFFFFF;
  if (!gSourcewindow.table.window) {
    if (Registerkxclass("ASOURCE", "ICO_SOURCE", Sourcewindowproc) != 0) return nullptr;
    Setupview(gSourcewindow, 8, kSourcewindowmode);
    if (!Newtablewindow(&gSourcewindow.table, 20, 2, "ASOURCE", "Source")) return nullptr;
    SendMessageA(gMdiclient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(gSourcewindow.table.window), 0);
  }
  if (entry) {
    gSourcewindow.file = *entry;
    Scrolltoline(&gSourcewindow, line, 0);
    gSourcewindow.selfirst = line;
    gSourcewindow.selend = line + 1;
    gSourcewindow.anchor = line;
    gSourcewindow.foundfirst = gSourcewindow.foundend = 0;
  }
  Settitle();
  HWND window = gSourcewindow.table.window;
  if (activate) {
    SendMessageA(gMdiclient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
    if (!IsZoomed(window)) SendMessageA(gMdiclient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(window), 0);
    SetFocus(window);
  }
  InvalidateRect(window, nullptr, FALSE);
  return window;
}

void Setsourcerange(uint32_t start, uint32_t end) {
  gSourcewindow.rangestart = start;
  gSourcewindow.rangeend = end;
  if (gSourcewindow.table.window) InvalidateRect(gSourcewindow.table.window, nullptr, FALSE);
}

int Showsourcefromaddress(uint32_t address, int show) {
  if (show < 0 && !gSourcewindow.table.window) return 0;
  if (address == 0) return Showsourcefile(nullptr, 0, show > 0) != nullptr;
  const Sourceline* line = Getlinefromaddress(address);
  if (!line) return 0;
  const uint32_t namekey = line->namekey, number = line->line;
  char path[PATHLEN];
  if (Getsourcepath(namekey, path) == 0) return 0;
  // The range belongs to the file now shown, so it is set only when this file could be shown.
  if (!Showsourcefile(path, number, show > 0)) return 0;
  uint32_t start = 0, end = 0;
  if (Getsourcefilelimits(namekey, &start, &end) == 0) Setsourcerange(start, end);
  return 1;
}

void Sourcecachecleared() {
  gSourcewindow.file = Sourcetext{};
  if (gSourcewindow.table.window) Showsourcefile(nullptr, 0, 0);
}
