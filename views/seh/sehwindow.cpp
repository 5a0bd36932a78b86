// The SEH chain window: the exception handler registrations of the thread that the CPU window shows, read again at
// every paint so that it always matches the current stop.
#include <cstring>

#include "base/text.h"
#include "codec/walk/mapbytes.h"
#include "engine/listwindows/listwindow.h"
#include "engine/listwindows/rowtexts.h"
#include "engine/session/session.h"
#include "engine/startup/startup.h"
#include "framework/table/ownmenu.h"
#include "karveth/analysis.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/disasm.h"
#include "karveth/infowindows.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/session.h"
#include "karveth/threads.h"
#include "views/seh/seh.h"
#include "views/seh/sehchain.h"

namespace {

constexpr char kClass[] = "ASEH";
constexpr char kIcon[] = "ICO_SEH";
constexpr char kTitle[] = "SEH chain";
constexpr uint32_t kWindowmode = TABLEMODE_COPYMENU | TABLEMODE_APPEARANCE | TABLEMODE_PLACEMENT | TABLEMODE_TOPMOST;
constexpr uint32_t kSystemspace = 0x80000000;

enum Column { kAddress, kHandler, kColumns };
constexpr Columnspec kColumnspecs[kColumns] = {
    {"Address", 9, COLUMNMODE_FLAT},
    {"SE handler", 32, COLUMNMODE_FLAT},
};

enum Command : UINT {
  kActualize = 1,
  kFollowstack = 2,
  kFollowdump = 3,
  kFollowhandler = 4,
  kTogglebreakpoint = 31,
  kConditional = 32,
  kLogbreakpoint = 33,
};

constexpr int kFollowcentred = CPUMODE_PUSHCODEPLACE | CPUMODE_CENTRE | CPUMODE_FOCUSCODE;
constexpr int kFollow = CPUMODE_PUSHCODEPLACE | CPUMODE_FOCUSCODE;

int Drawsehitem(char* textbuffer, char*, int* flags, void* item, int column) {
  if (!textbuffer || !item) return 0;
  const auto& entry = *static_cast<Sehitem*>(item);
  const std::span<char> text(textbuffer, TEXTLEN);
  switch (column) {
    case kAddress: return Formattext(text, "%08lX", static_cast<unsigned long>(entry.record));
    case kHandler: {
      int length = Decodeaddress(entry.handler, 0, 0, textbuffer, TEXTLEN, nullptr);
      if (length <= 0) length = Formattext(text, "%08lX", static_cast<unsigned long>(entry.handler));
      return Markbreakpointcell(text, length, flags, entry.handler, false);
    }
    default: return 0;
  }
}

Sehitem* Selectedrecord() { return static_cast<Sehitem*>(Selecteditem(gSehwindow)); }

bool Breakableplatform(uint32_t handler) { return handler < kSystemspace || gPlatform == PLATFORM_NT; }

// A breakpoint is offered on a handler in a module's code, at the first byte of a command as far as the analysis
// knows.
bool Handleroffersbreakpoint(uint32_t handler) {
  const Module* module = Findmodule(handler);
  if (!module || handler < module->codebase || handler - module->codebase >= module->codesize) return false;
  if (!Breakableplatform(handler)) return false;
  uint32_t left = 0;
  const uint8_t* decode = Finddecode(handler, &left);
  if (!decode || left == 0) return true;
  return Iscommandstart(*decode);
}

bool Inownstack(uint32_t record) {
  const Memoryblock* block = Findmemory(record);
  return block && (block->type & MEMBLOCKTYPE_STACK) != 0 && block->ownerthread == Getcputhreadid();
}

void Setbreakpointon(HWND window, uint32_t handler, int key, int shift) {
  const POINT point = Dialogpoint(gSehwindow, kHandler);
  Manualbreakpointxy(handler, key, shift, 0, gSehwindow.font, point.x, point.y);
  InvalidateRect(window, nullptr, FALSE);
}

HMENU Buildmenu(const Sehitem* entry) {
  HMENU menu = CreatePopupMenu();
  if (gProcesshandle) AppendMenuA(menu, MF_STRING, kActualize, "Actualize");
  if (!entry) return menu;
  if (Inownstack(entry->record))
    AppendMenuA(menu, MF_STRING, kFollowstack, "Follow address in stack");
  else if (Findmemory(entry->record))
    AppendMenuA(menu, MF_STRING, kFollowdump, "Follow address in dump");
  AppendMenuA(menu, MF_STRING, kFollowhandler, "Follow handler\tEnter");
  if (Handleroffersbreakpoint(entry->handler)) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kTogglebreakpoint, "&Toggle breakpoint on handler\tF2");
    AppendMenuA(menu, MF_STRING, kConditional, "&Conditional breakpoint\tShift+F2");
    AppendMenuA(menu, MF_STRING, kLogbreakpoint, "Conditional &log breakpoint\tShift+F4");
  }
  return menu;
}

void Runcommand(HWND window, UINT command) {
  const Sehitem* entry = Selectedrecord();
  if (command == kActualize) {
    InvalidateRect(window, nullptr, FALSE);
    return;
  }
  if (!entry) return;
  switch (command) {
    case kFollowstack: Setcpu(0, 0, 0, entry->record, CPUMODE_FOCUSSTACK); break;
    case kFollowdump: Setcpu(0, 0, entry->record, 0, CPUMODE_PUSHDUMPPLACE | CPUMODE_FOCUSDUMP); break;
    case kFollowhandler: Setcpu(0, entry->handler, 0, 0, kFollowcentred); break;
    case kTogglebreakpoint: Setbreakpointon(window, entry->handler, VK_F2, 0); break;
    case kConditional: Setbreakpointon(window, entry->handler, VK_F2, 1); break;
    case kLogbreakpoint: Setbreakpointon(window, entry->handler, VK_F4, 1); break;
    default: break;
  }
}

LRESULT Keyinput(HWND window, UINT message, WPARAM key, LPARAM lparam) {
  int shift = 0;
  int ctrl = 0;
  Getkeymodifiers(message, lparam, &shift, &ctrl);
  const Sehitem* entry = Selectedrecord();
  if (entry && !ctrl) {
    if (key == VK_RETURN) {
      Setcpu(0, entry->handler, 0, 0, kFollow);
      return 1;
    }
    if ((key == VK_F2 || (key == VK_F4 && shift)) && Breakableplatform(entry->handler)) {
      Setbreakpointon(window, entry->handler, static_cast<int>(key), shift);
      return 1;
    }
  }
  return Tablefunction(&gSehwindow, window, message, key, lparam);
}

LRESULT CALLBACK Sehwindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      char title[TEXTLEN];
      Updatesehchain(title);
      char shown[TEXTLEN] = "";
      GetWindowTextA(window, shown, TEXTLEN);
      if (std::strcmp(shown, title) != 0) SetWindowTextA(window, title);
      Painttable(window, &gSehwindow, Drawsehitem);
      return 0;
    }
    case WM_DESTROY:
      // The placement and appearance are kept under the window's plain title.
      SetWindowTextA(window, kTitle);
      break;
    case WM_KEYDOWN:
    case TWM_KEY: return Keyinput(window, message, wparam, lparam);
    case TWM_MENU: {
      const UINT command = Trackownmenu(gSehwindow, window, Buildmenu(Selectedrecord()));
      if (command != 0) Runcommand(window, command);
      Broadcast(TWM_REDRAW, 0, 0);
      return 0;
    }
    case TWM_FOLLOW:
      if (const Sehitem* entry = Selectedrecord()) Setcpu(0, entry->handler, 0, 0, kFollowcentred);
      return 1;
    case TWM_CLOSING: gRestorewindows |= RESTORE_SEH; return 0;
    case TWM_REDRAW:
    case TWM_MEMCHANGED: InvalidateRect(window, nullptr, FALSE); return 0;
    default: break;
  }
  return Defaultlistproc(gSehwindow, window, message, wparam, lparam);
}

}  // namespace

void Updatesehchain(char* title) {
  const uint32_t threadid = Getcputhreadid();
  const bool known = threadid != 0 && Findthread(threadid) != nullptr;
  Readsehchain(known ? threadid : 0);
  if (!title) return;
  if (!known) {
    Copytext(std::span<char>(title, TEXTLEN), kTitle);
    return;
  }
  char name[TEXTLEN];
  Decodethreadname(name, threadid, THREADNAME_LONG);
  Formattext(std::span<char>(title, TEXTLEN), "%s of %s", kTitle, name);
}

HWND Createsehwindow() {
  Setupbar(gSehwindow, kColumnspecs, kWindowmode);
  return Openlistwindow(gSehwindow, kClass, kIcon, Sehwindowproc, kTitle, 15, kColumns);
}
