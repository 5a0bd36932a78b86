// The Windows window: every window of the debuggee's threads as a tree, with its procedures, styles and class, and
// breakpoints on its window procedure.
//
// Handles, styles, texts and classes are read with the ordinary calls, which work across processes and send the
// windows no message, so a debuggee that is paused (and answers nothing) cannot hold the listing up.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/text.h"
#include "engine/listwindows/listwindow.h"
#include "engine/listwindows/rowtexts.h"
#include "engine/lowlevel/injection.h"
#include "engine/plugins/plugins.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "engine/startup/startup.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/disasm.h"
#include "karveth/infowindows.h"
#include "karveth/known.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/plugin.h"
#include "karveth/session.h"
#include "karveth/threads.h"
#include "views/windows/windows.h"
#include "views/windows/windowtree.h"

namespace {

constexpr char kClass[] = "AWINDOWS";
constexpr char kIcon[] = "ICO_WINDOWS";
constexpr char kTitle[] = "Windows";
constexpr uint32_t kWindowmode =
    TABLEMODE_COPYMENU | TABLEMODE_SORTMENU | TABLEMODE_APPEARANCE | TABLEMODE_PLACEMENT | TABLEMODE_TOPMOST;
constexpr uint32_t kSystemspace = 0x80000000;
constexpr int kFollowmode = CPUMODE_PUSHCODEPLACE | CPUMODE_FOCUSCODE;
constexpr int kTreeorder = 2;
constexpr int kWinprocsymbol = 208;
constexpr int kClassprocsymbol = 232;
constexpr int kSymbolmode = 8;
constexpr int kMessagebreakpointkey = -1;

enum Column { kHandle, kTitletext, kParent, kWinproc, kId, kStyle, kExstyle, kThread, kClassproc, kClassname, kColumns };
constexpr Columnspec kColumnspecs[kColumns] = {
    {"Handle", 13, 0},  {"Title", 32, 0},    {"Parent", 9, 0}, {"WinProc", 9, 0},  {"ID$      (decimal)", 9, 0},
    {"Style", 9, 0},    {"ExtStyle", 9, 0},  {"Thread", 9, 0}, {"ClsProc", 9, 0},  {"Class", 256, 0},
};

enum Command : UINT {
  kActualize = 1,
  kFollowwinproc = 11,
  kTogglewinproc = 12,
  kLogwinproc = 13,
  kMessagewinproc = 14,
  kFollowclassproc = 21,
  kToggleclassproc = 22,
  kLogclassproc = 23,
  kMessageclassproc = 24,
};

// The procedure's known style decoding: the control classes decode their low word with their own type.
struct Styleclass {
  const char* classname;
  const char* type;
};
constexpr Styleclass kStyleclasses[] = {
    {"BUTTON", "BS_X:"},    {"STATIC", "SS_X:"},    {"EDIT", "ES_X:"},      {"RICHEDIT", "ES_X:"},
    {"RICHEDIT_CLASS", "ES_X:"}, {"SCROLLBAR", "SBS_X:"}, {"COMBOBOX", "CBS_X:"}, {"#32770", "DS_X:"},
    {"DIALOG", "DS_X:"},    {"LISTBOX", "LBS_X:"},  {"COMBOLBOX", "LBS_X:"},
};

uint32_t gGetwindowlongaddress;

// A cell built of parts, each with its own character attributes.
class Cell {
 public:
  Cell(char* text, char* mask) : text_(text), mask_(mask) { text_[0] = '\0'; }
  Cell& add(std::string_view part, char attribute = 0) {
    const size_t room = TEXTLEN - 1 - length_;
    const size_t count = std::min(part.size(), room);
    std::memcpy(text_ + length_, part.data(), count);
    if (mask_) std::memset(mask_ + length_, attribute, count);
    length_ += count;
    text_[length_] = '\0';
    return *this;
  }
  int length() const { return static_cast<int>(length_); }

 private:
  char* text_;
  char* mask_;
  size_t length_ = 0;
};

bool Isnew(const Windowitem& item) { return (item.type & ITEM_NEW) != 0; }
bool Isbreakable(uint32_t procedure) { return procedure != 0 && (gPlatform == PLATFORM_NT || procedure < kSystemspace); }
bool Subclassed(const Windowitem& item) { return item.classproc != 0 && item.winproc != item.classproc; }

std::string_view Hex(uint32_t value, char (&buffer)[16], bool blank) {
  Formattext(buffer, blank ? "%08lX " : "%08lX", static_cast<unsigned long>(value));
  return buffer;
}

// The WinProc and ClsProc cells; `subclassnote` adds the note of a window procedure that is not its class's.
int Procedurecell(char* text, char* mask, int* flags, uint32_t procedure, int symbolroom, const Windowitem& item,
                  bool subclassnote) {
  if (procedure == 0) return 0;
  *flags |= DRAWFLAG_MASK;
  const char hilite = Isnew(item) ? CHARATTR_HILITE : 0;
  char hex[16];
  char symbol[TEXTLEN] = "";
  Decodeaddress(procedure, 0, kSymbolmode, symbol, symbolroom, nullptr);
  Cell cell(text, mask);
  cell.add(Hex(procedure, hex, true), hilite).add(symbol, hilite);
  if (subclassnote && Subclassed(item)) cell.add(" (subclassed)", Isnew(item) ? CHARATTR_HILITE : CHARATTR_GREY);
  int length = Markbreakpointcell({text, TEXTLEN}, cell.length(), flags, procedure, true);
  if (mask && length > cell.length()) std::memset(mask + cell.length(), hilite, static_cast<size_t>(length - cell.length()));
  return length;
}

int Stylecell(char* text, char* mask, int* flags, const Windowitem& item, bool extended) {
  const uint32_t value = extended ? item.exstyle : item.style;
  if (extended && value == 0) return 0;
  *flags |= DRAWFLAG_MASK;
  const char hexattribute = Isnew(item) ? CHARATTR_HILITE : 0;
  char hex[16];
  char decoded[TEXTLEN] = "";
  Cell cell(text, mask);
  cell.add(Hex(value, hex, true), hexattribute);
  if (extended) {
    Decodeknownargument(0, "WS_EX_X:", value, 1, decoded, nullptr, nullptr);
    return cell.add(decoded, CHARATTR_GREY).length();
  }
  const Styleclass* control = nullptr;
  for (const Styleclass& entry : kStyleclasses)
    if (Equalnocase(Fieldtext(item.classname), entry.classname)) control = &entry;
  if (control) {
    Decodeknownargument(0, control->type, value & 0xFFFF, 1, decoded, nullptr, nullptr);
    cell.add(decoded, CHARATTR_GREY).add("|", CHARATTR_GREY);
    Decodeknownargument(0, "WS_X:", value & 0xFFFF0000, 1, decoded, nullptr, nullptr);
  } else {
    Decodeknownargument(0, "WS_X:", value, 1, decoded, nullptr, nullptr);
  }
  return cell.add(decoded, CHARATTR_GREY).length();
}

int Drawwindowitem(char* text, char* mask, int* flags, void* entry, int column) {
  if (!text || !entry) return 0;
  const auto& item = *static_cast<Windowitem*>(entry);
  char hex[16];
  if (Isnew(item) && column != kHandle && column != kStyle && column != kExstyle) *flags |= DRAWFLAG_HILITE;
  switch (column) {
    case kHandle: {
      *flags |= DRAWFLAG_MASK;
      Cell cell(text, mask);
      if (gWindows.criterion == kTreeorder) cell.add(Fieldtext(item.branch), CHARATTR_GLYPH);
      return cell.add(Hex(item.handle, hex, false), Isnew(item) ? CHARATTR_HILITE : 0).length();
    }
    case kTitletext: return Copytext({text, TEXTLEN}, Fieldtext(item.title));
    case kParent:
      if (item.parent == 0 || item.parent == reinterpret_cast<uintptr_t>(GetDesktopWindow())) {
        *flags |= DRAWFLAG_GREY;
        return Copytext({text, TEXTLEN}, item.parent == 0 ? "Topmost" : "Desktop");
      }
      return Copytext({text, TEXTLEN}, Hex(item.parent, hex, false));
    case kWinproc: return Procedurecell(text, mask, flags, item.winproc, kWinprocsymbol, item, true);
    case kId:
      if (item.id == 0) return 0;
      if (item.id == item.handle) {
        *flags |= DRAWFLAG_GREY;
        return Formattext({text, TEXTLEN}, "=Handle  %08lX", static_cast<unsigned long>(item.handle));
      }
      return Formattext({text, TEXTLEN}, "%08lX (%li.)", static_cast<unsigned long>(item.id),
                        static_cast<long>(static_cast<int32_t>(item.id)));
    case kStyle: return Stylecell(text, mask, flags, item, false);
    case kExstyle: return Stylecell(text, mask, flags, item, true);
    case kThread: return Decodethreadname(text, item.threadid, THREADNAME_CAPITAL);
    case kClassproc: return Procedurecell(text, mask, flags, item.classproc, kClassprocsymbol, item, false);
    case kClassname: return Copytext({text, TEXTLEN}, Fieldtext(item.classname));
    default: return 0;
  }
}

// ---- Listing -------------------------------------------------------------------------------------------------------

void Findgetwindowlong() {
  gGetwindowlongaddress = 0;
  if (gPlatform != PLATFORM_NT) return;
  for (const Module& module : Itemsof<Module>(gModules)) {
    if (!Equalnocase(Fieldtext(module.shortname), "USER32")) continue;
    uint32_t address = 0;
    if (Findlabelbyname("GetWindowLongA", &address, module.base, module.base + module.size) != 0)
      gGetwindowlongaddress = address;
    return;
  }
}

void Cut(char* field, int length) { field[std::clamp(length, 0, WINDOWITEM_TEXTLEN - 1)] = '\0'; }

void Recordwindow(HWND window, uint32_t threadid) {
  Windowitem item{};
  item.handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
  item.size = 1;
  item.type = ITEM_CONFIRMED;
  item.parent = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetParent(window)));
  item.winproc = Getwindowproc(item.handle);
  item.threadid = threadid;
  item.exstyle = static_cast<uint32_t>(GetWindowLongA(window, GWL_EXSTYLE));
  item.style = static_cast<uint32_t>(GetWindowLongA(window, GWL_STYLE));
  item.id = static_cast<uint32_t>(GetWindowLongA(window, GWL_ID));
  Cut(item.title, GetWindowTextA(window, item.title, WINDOWITEM_TEXTLEN));
  Cut(item.classname, GetClassNameA(window, item.classname, WINDOWITEM_TEXTLEN));
  item.classproc = static_cast<uint32_t>(GetClassLongA(window, GCL_WNDPROC));
  const auto* previous = static_cast<const Windowitem*>(Findsorteddata(&gWindows, item.handle));
  if (!previous || Windowchanged(*previous, item)) item.type |= ITEM_NEW;
  Addsorteddata(&gWindows, &item);
}

struct Enumeration {
  uint32_t threadid;
};

BOOL CALLBACK Recordchild(HWND window, LPARAM context) {
  Recordwindow(window, reinterpret_cast<Enumeration*>(context)->threadid);
  return TRUE;
}

BOOL CALLBACK Recordtoplevel(HWND window, LPARAM context) {
  Recordwindow(window, reinterpret_cast<Enumeration*>(context)->threadid);
  EnumChildWindows(window, Recordchild, context);
  return TRUE;
}

// ---- Commands ------------------------------------------------------------------------------------------------------

Windowitem* Selectedwindow() { return static_cast<Windowitem*>(Selecteditem(gWinwindow)); }

void Breakpointon(uint32_t procedure, int key, int shift, int flags, int column) {
  const POINT point = Dialogpoint(gWinwindow, column);
  Manualbreakpointxy(procedure, key, shift, flags, gWinwindow.font, point.x, point.y);
  Broadcast(TWM_REDRAW, 0, 0);
}

void Followprocedure(const Windowitem& item, uint32_t procedure) {
  if (procedure != 0) Setcpu(item.threadid, procedure, 0, 0, kFollowmode);
}

HMENU Buildmenu(const Windowitem* item) {
  HMENU menu = CreatePopupMenu();
  if (gProcesshandle) AppendMenuA(menu, MF_STRING, kActualize, "Actualize");
  if (!item) return menu;
  if (item->winproc != 0) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kFollowwinproc,
                Subclassed(*item) ? "&Follow subclassed WinProc\tEnter" : "&Follow WinProc\tEnter");
    if (Isbreakable(item->winproc)) {
      AppendMenuA(menu, MF_STRING, kTogglewinproc, "&Toggle breakpoint on WinProc\tF2");
      AppendMenuA(menu, MF_STRING, kLogwinproc, "Conditional &log breakpoint on WinProc\tShift+F4");
      AppendMenuA(menu, MF_STRING, kMessagewinproc, "&Message breakpoint on WinProc\tDblClk");
    }
  }
  if (item->classproc != 0 && item->classproc != item->winproc) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kFollowclassproc, "Follow &ClassProc");
    if (Isbreakable(item->classproc)) {
      AppendMenuA(menu, MF_STRING, kToggleclassproc, "Toggle breakpoint on ClassProc");
      AppendMenuA(menu, MF_STRING, kLogclassproc, "Conditional log breakpoint on ClassProc");
      AppendMenuA(menu, MF_STRING, kMessageclassproc, "Message breakpoint on ClassProc");
    }
  }
  return menu;
}

void Runcommand(UINT command, Windowitem* item) {
  if (command == kActualize) {
    Updatewindowlist();
    return;
  }
  if (!item) return;
  const Windowitem copy = *item;  // a breakpoint dialog may repaint and re-sort the table
  const int flags = static_cast<int>(copy.handle);
  switch (command) {
    case kFollowwinproc: Followprocedure(copy, copy.winproc); break;
    case kTogglewinproc: Breakpointon(copy.winproc, VK_F2, 0, 0, kWinproc); break;
    case kLogwinproc: Breakpointon(copy.winproc, VK_F4, 1, 0, kWinproc); break;
    case kMessagewinproc: Breakpointon(copy.winproc, kMessagebreakpointkey, 0, flags, kWinproc); break;
    case kFollowclassproc: Followprocedure(copy, copy.classproc); break;
    case kToggleclassproc: Breakpointon(copy.classproc, VK_F2, 0, 0, kClassproc); break;
    case kLogclassproc: Breakpointon(copy.classproc, VK_F4, 1, 0, kClassproc); break;
    case kMessageclassproc: Breakpointon(copy.classproc, kMessagebreakpointkey, 0, flags, kClassproc); break;
    default: Pluginmenucommand(ORIGIN_WINDOWS, command, item); break;
  }
}

LRESULT Keyinput(HWND window, UINT message, WPARAM key, LPARAM lparam) {
  int shift = 0;
  int ctrl = 0;
  Getkeymodifiers(message, lparam, &shift, &ctrl);
  if (const Windowitem* item = Selectedwindow(); item && !ctrl) {
    const Windowitem copy = *item;
    if ((key == VK_F2 || (key == VK_F4 && shift)) && Isbreakable(copy.winproc))
      Breakpointon(copy.winproc, static_cast<int>(key), shift, 0, kWinproc);
    else if (key == VK_RETURN)
      Followprocedure(copy, copy.winproc != 0 ? copy.winproc : copy.classproc);
    else if (Tablefunction(&gWinwindow, window, message, key, lparam))
      return 1;
  } else if (Tablefunction(&gWinwindow, window, message, key, lparam)) {
    return 1;
  }
  return Offerkeytoplugins(ORIGIN_WINDOWS, message, key, lparam, Selectedwindow());
}

LRESULT CALLBACK Winwindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: Painttable(window, &gWinwindow, Drawwindowitem); return 0;
    case WM_KEYDOWN:
    case TWM_KEY: return Keyinput(window, message, wparam, lparam);
    case WM_SYSKEYDOWN:
    case TWM_SYSKEY:
      if (Tablefunction(&gWinwindow, window, message, wparam, lparam)) return 1;
      return Offerkeytoplugins(ORIGIN_WINDOWS, message, wparam, lparam, Selectedwindow());
    case TWM_MENU: {
      const UINT command = Tracklistmenu(gWinwindow, window, Buildmenu(Selectedwindow()), ORIGIN_WINDOWS,
                                         Selectedwindow());
      if (command != 0) Runcommand(command, Selectedwindow());
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    }
    case TWM_FOLLOW:
      if (const Windowitem* item = Selectedwindow(); item && Isbreakable(item->winproc))
        Breakpointon(item->winproc, kMessagebreakpointkey, 0, static_cast<int>(item->handle), kWinproc);
      return 1;
    case TWM_CLOSING: gRestorewindows |= RESTORE_WINDOWS; return 0;
    case TWM_REDRAW: InvalidateRect(window, nullptr, FALSE); return 0;
    default: break;
  }
  return Defaultlistproc(gWinwindow, window, message, wparam, lparam);
}

}  // namespace

uint32_t Getwindowproc(uint32_t handle) {
  if (handle == 0) return 0;
  const HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
  if (const auto own = static_cast<uint32_t>(GetWindowLongA(window, GWL_WNDPROC)); own != 0) return own;
  if (gGetwindowlongaddress == 0 || gRunstatus != RUNSTATUS_PAUSED || !gAllowinjection) return 0;
  uint32_t data = 0;
  if (Injectcode(gMainthreadid, &gWindowproctemplate, &data, sizeof data, handle, gGetwindowlongaddress, nullptr) !=
      0) {
    gGetwindowlongaddress = 0;  // no further tries until the next listing
    return 0;
  }
  return data;
}

void Updatewindowlist() {
  Findgetwindowlong();
  const bool firstlisting = gWindows.count == 0;
  for (Windowitem& item : Itemsof<Windowitem>(gWindows)) item.type &= ~uint32_t{ITEM_CONFIRMED};
  for (const Thread& thread : Itemsof<Thread>(gThreads)) {
    Enumeration context{thread.threadid};
    EnumThreadWindows(thread.threadid, Recordtoplevel, reinterpret_cast<LPARAM>(&context));
  }
  Deletenonconfirmedsorteddata(&gWindows);
  const std::span<Windowitem> items = Itemsof<Windowitem>(gWindows);
  Linkwindowtree(items, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetDesktopWindow())));
  if (firstlisting)
    for (Windowitem& item : items) item.type &= ~uint32_t{ITEM_NEW};
  gWindows.sorted = 0;
  if (gWinwindow.window) InvalidateRect(gWinwindow.window, nullptr, FALSE);
}

HWND Createwinwindow() {
  const bool open = gWinwindow.window != nullptr;
  Setupbar(gWinwindow, kColumnspecs, kWindowmode);
  if (!open) Updatewindowlist();
  return Openlistwindow(gWinwindow, kClass, kIcon, Winwindowproc, kTitle, 15, 8);
}
