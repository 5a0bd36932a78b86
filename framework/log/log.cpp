#include "framework/log/log.h"

#include <cstdarg>
#include <cstdio>

#include "base/path.h"
#include "base/text.h"
#include "engine/settings/settings.h"
#include "engine/startup/startup.h"
#include "framework/log/logring.h"
#include "framework/table/ownmenu.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/dialogs.h"
#include "karveth/dump.h"
#include "karveth/infowindows.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/opening.h"
#include "karveth/patches.h"
#include "karveth/platform.h"
#include "karveth/run.h"
#include "karveth/runtrace.h"
#include "karveth/session.h"
#include "karveth/table.h"
#include "karveth/threads.h"

FILE* gLogfile;

namespace {

constexpr const char* kClass = "ALIST";
constexpr const char* kTitle = "Log data";
constexpr int kFormatbuffer = 520;

enum : UINT {
  LOGMENU_DUMP = 1,
  LOGMENU_DUMPINCPU = 2,
  LOGMENU_FOLLOW = 3,
  LOGMENU_CLEAR = 4,
  LOGMENU_LOGTOFILE = 5,
  LOGMENU_CLOSEFILE = 6,
};

// The mode of the log's table: newest at the bottom, copy and appearance menus, saved placement, "Always on top".
constexpr uint32_t kLogtablemode =
    TABLEMODE_REVERSE | TABLEMODE_COPYMENU | TABLEMODE_APPEARANCE | TABLEMODE_PLACEMENT | TABLEMODE_TOPMOST;

char kAddresstitle[] = "Address";
char kMessagetitle[] = "Message";

Tablewindow gLogtable;
Logring gRing;

// The table's rows and selection are the ring's view.
Logview Viewoftable() { return {gLogtable.firstrow, gLogtable.rows.selectedrow}; }

void Settableview(const Logview& view) {
  gLogtable.firstrow = view.firstrow;
  gLogtable.rows.selectedrow = view.selectedrow;
  gLogtable.rows.count = gRing.count;
}

void Setuptable() {
  Columnbar& bar = gLogtable.bar;
  bar.columns = 2;
  bar.defaultwidth[0] = 9;
  bar.defaultwidth[1] = TABLE_TOEND;
  bar.title[0] = kAddresstitle;
  bar.title[1] = kMessagetitle;
  bar.mode[0] = bar.mode[1] = COLUMNMODE_FLAT;
  gLogtable.barshown = 1;
  gLogtable.hscroll = static_cast<int16_t>(gHorizontalscroll ? 1 : 0);
  gLogtable.mode = kLogtablemode;
  gLogtable.font = bar.font = gDefaultfont;
  gLogtable.colours = static_cast<int16_t>(gDefaultcolours);
  gLogtable.firstrow = 0;
  gLogtable.shift = 0;
  Defaultbar(&bar);
}

struct Selectedmessage {
  bool valid = false;
  uint32_t address = 0;
};

Selectedmessage Selected() {
  const int row = gLogtable.rows.selectedrow;
  if (!gRing.bytes || row < 0 || row >= gRing.count) return {};
  char text[TEXTLEN];
  return {true, Readlogentry(gRing, Findlogentry(gRing, row), text).address};
}

bool Isincode(uint32_t address) {
  const Module* module = Findmodule(address);
  return module && address >= module->codebase && address - module->codebase < module->codesize;
}

// The memory block that holds an address: base and size, or false.
bool Findblock(uint32_t address, uint32_t* base, uint32_t* size) {
  const Memoryblock* block = Findmemory(address);
  if (!block) return false;
  *base = block->base;
  *size = block->size;
  return true;
}

void Followincode(uint32_t address) { Setcpu(0, address, 0, 0, CPUMODE_FOLLOWCODE); }

void Logtofile() {
  Path name(gLogfilename);
  if (!Browsefilename("Select log file", name.data(), ".txt", 2)) return;
  Copytext(gLogfilename, name.view());
  if (!gAppendlog && GetFileAttributesA(gLogfilename) != INVALID_FILE_ATTRIBUTES) {
    const Path backup = Withextension(gLogfilename, ".bak");
    DeleteFileA(backup.c_str());
    MoveFileA(gLogfilename, backup.c_str());
  }
  gLogfile = std::fopen(gLogfilename, gAppendlog ? "a+t" : "wt");
  if (!gLogfile) {
    Error("Unable to open file '%s'", gLogfilename);
    return;
  }
  if (gAppendlog) std::fputs("\nNew session\n", gLogfile);
}

void Closelogfile() {
  Addtolist(0, LOGHILITE_NORMAL, "Log file closed");
  std::fputs("\n\n", gLogfile);
  std::fclose(gLogfile);
  gLogfile = nullptr;
}

void Contextmenu(HWND window) {
  HMENU menu = CreatePopupMenu();
  const Selectedmessage selected = Selected();
  uint32_t base = 0, size = 0;
  const bool inblock = selected.valid && Findblock(selected.address, &base, &size);
  const bool incode = selected.valid && Isincode(selected.address);
  if (inblock) {
    AppendMenuA(menu, MF_STRING, LOGMENU_DUMP, "&Dump at address");
    AppendMenuA(menu, MF_STRING, LOGMENU_DUMPINCPU, "Dump in &CPU");
  }
  if (incode) AppendMenuA(menu, MF_STRING, LOGMENU_FOLLOW, "&Follow in Disassembler\tEnter");
  if (gRing.count > 0) AppendMenuA(menu, MF_STRING, LOGMENU_CLEAR, "&Clear window");
  if (gLogfile) AppendMenuA(menu, MF_STRING, LOGMENU_CLOSEFILE, "C&lose log file");
  else AppendMenuA(menu, MF_STRING, LOGMENU_LOGTOFILE, "&Log to file");
  const UINT chosen = Trackownmenu(gLogtable, window, menu);
  switch (chosen) {
    case LOGMENU_DUMP: Createdumpwindow(nullptr, base, size, selected.address, DUMP_HEXASCII16, nullptr); break;
    case LOGMENU_DUMPINCPU: Setcpu(0, 0, selected.address, 0, CPUMODE_FOLLOWDUMP); break;
    case LOGMENU_FOLLOW: Followincode(selected.address); break;
    case LOGMENU_CLEAR: Clearlist(); break;
    case LOGMENU_LOGTOFILE: Logtofile(); break;
    case LOGMENU_CLOSEFILE:
      if (gLogfile) Closelogfile();
      break;
  }
}

// '+' and '-' step to the next newer or older message and show its code without opening the CPU window.
void Stepselection(HWND window, int step) {
  const int row = gLogtable.rows.selectedrow + step;
  if (row < 0 || row >= gRing.count) return;
  Selectandscroll(&gLogtable, row, SCROLLTO_NEAREST);
  const Selectedmessage selected = Selected();
  if (selected.valid && Isincode(selected.address))
    Setcpu(0, selected.address, 0, 0, CPUMODE_KEEPCLOSED | CPUMODE_CENTRE | CPUMODE_PUSHCODEPLACE);
  InvalidateRect(window, nullptr, FALSE);
}

int Drawlogline(char* text, char*, int* flags, void* item, int column) {
  if (!gRing.bytes) return 0;
  const int32_t row = static_cast<int32_t>(static_cast<uint8_t*>(item) - gRing.bytes);
  if (row < 0 || row >= gRing.count) return 0;
  char message[TEXTLEN];
  const Logentry entry = Readlogentry(gRing, Findlogentry(gRing, row), message);
  if (column == 0) {
    *flags = DRAWFLAG_GREY;
    return entry.address ? Formattext(std::span(text, TABLE_TEXTSIZE), "%08X", entry.address) : 0;
  }
  if (column != 1) return 0;
  if (entry.highlight == LOGHILITE_HIGHLIGHT) *flags = DRAWFLAG_HILITE;
  else if (entry.highlight != LOGHILITE_NORMAL) *flags = DRAWFLAG_GREY;
  std::memcpy(text, message, entry.length);
  return entry.length;
}

LRESULT CALLBACK Logwindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: Painttable(window, &gLogtable, Drawlogline); return 0;
    case WM_DESTROY:
    case WM_TIMER:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MOUSEWHEEL:
      Tablefunction(&gLogtable, window, message, wparam, lparam);
      break;
    case WM_WINDOWPOSCHANGED:
    case TWM_SCROLLBARS:
    case TWM_SCROLL:
    case TWM_THUMB:
    case TWM_ALTSCROLL:
    case TWM_CLICK:
    case TWM_SHIFTCLICK:
    case TWM_MOVE:
      return Tablefunction(&gLogtable, window, message, wparam, lparam);
    case WM_KEYDOWN: {
      int shift = 0, ctrl = 0;
      Getkeymodifiers(message, lparam, &shift, &ctrl);
      if (wparam == VK_RETURN && !shift && !ctrl) {
        const Selectedmessage selected = Selected();
        if (selected.valid && Isincode(selected.address)) Followincode(selected.address);
        return 0;
      }
      return Tablefunction(&gLogtable, window, message, wparam, lparam);
    }
    case WM_SYSKEYDOWN:
      if (Tablefunction(&gLogtable, window, message, wparam, lparam)) return 0;
      break;
    case WM_CHAR:
      if (wparam == '+') Stepselection(window, -1);
      else if (wparam == '-') Stepselection(window, 1);
      return 0;
    case TWM_MENU: Contextmenu(window); return 0;
    case TWM_FOLLOW: {
      const Selectedmessage selected = Selected();
      uint32_t base = 0, size = 0;
      if (selected.valid && Isincode(selected.address)) Followincode(selected.address);
      else if (selected.valid && Findblock(selected.address, &base, &size))
        Setcpu(0, 0, selected.address, 0, CPUMODE_FOLLOWDUMP);
      return 1;
    }
    case TWM_CLOSING: gRestorewindows |= int(RESTORE_LOG); return 0;
    case TWM_REDRAW: InvalidateRect(window, nullptr, FALSE); return 0;
  }
  return DefMDIChildProcA(window, message, wparam, lparam);
}

}  // namespace

int Initlist(int size) {
  Setuptable();
  Logview view;
  Clearlogring(gRing, view);
  Destroysorteddata(&gLogtable.rows);
  const uint32_t bytes = Logringsize(size);
  if (Createsorteddata(&gLogtable.rows, "Log list", 1, static_cast<int>(bytes), nullptr, nullptr) != 0) {
    Resetlogring(gRing, nullptr, 0);
    Error("Unable to allocate %li bytes of memory for log data buffer. Log window is not available in this "
          "session. All other functions, including logging data to file, are not influenced.%s",
          static_cast<long>(bytes), bytes >= 0x40000 ? " Try to decrese list size in Options and restart Karveth!" : "");
    return -1;
  }
  Resetlogring(gRing, static_cast<uint8_t*>(gLogtable.rows.items), bytes);
  Settableview(view);
  return 0;
}

void Addtolist(uint32_t address, int highlight, const char* format, ...) {
  if (!format) return;
  char text[kFormatbuffer];
  va_list arguments;
  va_start(arguments, format);
  Formattextv(text, format, arguments);
  va_end(arguments);
  if (gLogfile) {
    if (address) std::fprintf(gLogfile, "%08lX  %s\n", static_cast<unsigned long>(address), text);
    else std::fprintf(gLogfile, "          %s\n", text);
  }
  if (!gRing.bytes) return;
  Logview view = Viewoftable();
  Appendlogentry(gRing, view, address, highlight, text);
  Settableview(view);
  if (gLogtable.window) InvalidateRect(gLogtable.window, nullptr, FALSE);
}

void Updatelist() {
  if (!gLogtable.window) return;
  InvalidateRect(gLogtable.window, nullptr, FALSE);
  UpdateWindow(gLogtable.window);
}

HWND Createlistwindow() {
  if (!gLogtable.window && !gRing.bytes) {
    Error("Log data window is unavailable");
    return nullptr;
  }
  if (gLogtable.window) {
    InvalidateRect(gLogtable.window, nullptr, FALSE);
  } else {
    if (Registerkxclass(kClass, "ICO_INFO", Logwindowproc) != 0) return nullptr;
    if (!Newtablewindow(&gLogtable, 20, 2, kClass, kTitle)) return nullptr;
  }
  HWND window = gLogtable.window;
  SendMessageA(gMdiclient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
  if (!IsZoomed(window)) SendMessageA(gMdiclient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(window), 0);
  SetFocus(window);
  return window;
}

void Clearlist() {
  Logview view;
  Clearlogring(gRing, view);
  gLogtable.shift = 0;
  Settableview(view);
  if (gLogtable.window) InvalidateRect(gLogtable.window, nullptr, FALSE);
}

void Destroylist() {
  if (gLogtable.window) Destroymdichild(gLogtable.window);
  Resetlogring(gRing, nullptr, 0);
  Destroysorteddata(&gLogtable.rows);
  gLogtable.rows.count = 0;
}
