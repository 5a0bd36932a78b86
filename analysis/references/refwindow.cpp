// The References window: the table of references with columns that follow what the last search listed, following
// entries, breakpoints on one, every or every call to one destination, the text search in strings and typed finding
// of a called function.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/listcommands/listcommands.h"
#include "analysis/namewindow/namewindow.h"
#include "analysis/references/refkeys.h"
#include "engine/listwindows/listwindow.h"
#include "engine/plugins/plugins.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "engine/settings/settings.h"
#include "engine/startup/startup.h"
#include "framework/dialogs/textsearch.h"
#include "karveth/analysis.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/dialogs.h"
#include "karveth/disasm.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/plugin.h"
#include "karveth/search.h"
#include "karveth/session.h"
#include "karveth/table.h"

namespace {

constexpr const char* kClass = "AREF";
constexpr const char* kUnreadable = "(Unable to read memory)";
constexpr int kRepeatsearch = 0;              // Searchreferencetext: search again for the last text without asking
constexpr int kWithoutalt = 0, kWithalt = 1;  // Callpluginshortcut's Alt state

char gTitle[256];
char gColumn0[] = "Address";
char gColumn0labels[] = "Label$   Address";
char gColumn1[] = "Disassembly";
char gColumn2comment[] = "Comment";
char gColumn2string[] = "Text string";
char gColumn2destination[] = "Destination";

enum Command : UINT {
  kFollow = 1,
  kSearchtext = 11,
  kSearchnext = 12,
  kSwitchcases = 13,
  kToggle = 31,
  kConditional = 32,
  kConditionallog = 33,
  kHelp = 40,
  kBreakcalls = 41,
  kLogcalls = 42,
  kRemovecalls = 43,
  kBreakall = 51,
  kLogall = 52,
  kRemoveall = 53,
};

Reference* Selected() {
  return static_cast<Reference*>(Getsortedbyselection(&gReferences, gReferences.selectedrow));
}

// Decodes the command at the address with comments; false when it cannot be read.
bool Decodecommand(uint32_t address, Disasmresult& result) {
  const Memoryblock* block = Findmemory(address);
  if (block == nullptr) return false;
  uint8_t bytes[16];
  const uint32_t wanted = std::min<uint32_t>(16, block->base + block->size - address);
  const uint32_t got = Readmemory(bytes, address, wanted, MEMMODE_USER | MEMMODE_SILENT);
  if (got == 0) return false;
  uint32_t left = 0;
  const uint8_t* decode = Finddecode(address, &left);
  Disasm(bytes, got, address, decode != nullptr && left >= got ? decode : nullptr, &result, DISASMMODE_COMMENTS, 0);
  return true;
}

int Drawreference(char* text, char* mask, int* flags, void* item, int column) {
  const auto& entry = *static_cast<const Reference*>(item);
  const bool origin = (entry.type & REFTYPE_ORIGIN) != 0;
  if (origin) *flags |= DRAWFLAG_HILITE;
  int n = 0;
  switch (column) {
    case 0: {
      char symbol[TEXTLEN] = {};
      if (gReferencemode == REFMODE_LABELS) {
        Decodeaddress(entry.address, 0, ADDRMODE_NOMODULE, symbol, TEXTLEN, nullptr);
        n = std::snprintf(text, TEXTLEN, "%-8s", symbol);
        if (n < 246) n += std::snprintf(text + n, TEXTLEN - n, " %08X", entry.address);
      } else {
        n = std::snprintf(text, TEXTLEN, "%08X", entry.address);
        if (Decodeaddress(entry.address, 0, 0, symbol, TEXTLEN, nullptr) > 0)
          n += std::snprintf(text + n, TEXTLEN - n, " %s", symbol);
      }
      const uint32_t type = Getbreakpointtype(entry.address);
      if (type != BPTYPE_NONE && (type & BPTYPE_ACTIVE) != 0) {
        *flags |= DRAWFLAG_HILITEBK;
        char condition[TEXTLEN] = {};
        char other[TEXTLEN];
        const bool conditional = Findname(entry.address, NAMETYPE_BPCONDITION, condition) > 0;
        if (conditional || Findname(entry.address, NAMETYPE_BPLOG, other) > 0 ||
            Findname(entry.address, NAMETYPE_BPCOMMANDS, other) > 0) {
          if (!conditional) Findname(entry.address, NAMETYPE_BPEXPLANATION, condition);
          n += std::snprintf(text + n, TEXTLEN - n, " %s", condition);
          *flags |= DRAWFLAG_SELECTED;
        }
      }
      return std::min(n, TEXTLEN - 1);
    }
    case 1: {
      Disasmresult result;
      if (!Decodecommand(entry.address, result)) return std::snprintf(text, TEXTLEN, "%s", kUnreadable);
      return std::snprintf(text, TEXTLEN, "%s", result.text);
    }
    case 2: {
      if (origin && (entry.type & REFTYPE_FOUND) == 0) return std::snprintf(text, TEXTLEN, "(Initial CPU selection)");
      char symbol[TEXTLEN] = {};
      if (gReferencemode == REFMODE_CALLS && entry.destination != 0 &&
          Decodeaddress(entry.destination, 0, 0, symbol, TEXTLEN, nullptr) > 0) {
        n = std::snprintf(text, TEXTLEN, "%s", symbol);
        n = std::min(n, TEXTLEN - 1);
        // The module prefix, and the decoration before the function name, are drawn grey.
        const char* dot = std::strchr(text, '.');
        int grey = dot != nullptr ? static_cast<int>(dot - text) + 1 : 0;
        if (grey < n && text[grey] == '@') grey++;
        while (grey < n && (text[grey] == '?' || text[grey] == '_')) grey++;
        std::memset(mask, 0, n);
        std::memset(mask, CHARATTR_GREY, grey);
        *flags |= DRAWFLAG_MASK;
        return n;
      }
      if (gReferencemode != REFMODE_STRINGS) {
        if (Findname(entry.address, NAMETYPE_COMMENT, text) > 0 || Findname(entry.address, NAMETYPE_LIBCOMMENT, text) > 0 ||
            Decodename(entry.address, NAMETYPE_ANALYSERCOMMENT, text) > 0)
          return static_cast<int>(std::strlen(text));
      }
      Disasmresult result;
      if (!Decodecommand(entry.address, result)) return std::snprintf(text, TEXTLEN, "%s", kUnreadable);
      if (result.comment[0] != 0) return std::snprintf(text, TEXTLEN, "%s", result.comment);
      if (result.operandinfo[1][0] != 0) return std::snprintf(text, TEXTLEN, "%s", result.operandinfo[1]);
      return std::snprintf(text, TEXTLEN, "%s", result.operandinfo[0]);
    }
    default: return 0;
  }
}

// Dialogs about a row are placed under it, in the disassembly column.
POINT Rowpoint() { return Dialogpoint(gReferencewindow, 1); }

void Follow(const Reference& entry) {
  Setdisasm(entry.address, entry.size, CPUMODE_PUSHCODEPLACE | CPUMODE_CENTRE | CPUMODE_FOCUSCODE);
}

// The text of a string entry that the text search looks at, and how many starting positions it tries.
std::string Searchabletext(const Reference& entry, int& positions) {
  const Memoryblock* block = Findmemory(entry.address);
  if (block == nullptr) return {};
  const uint32_t left = block->base + block->size - entry.address;
  const uint8_t* decode = Finddecode(entry.address, nullptr);
  const int type = decode != nullptr ? *decode & ANA_TYPEMASK : 0;
  if (type == ANA_ASCII) {
    char bytes[256] = {};
    const uint32_t got = Readmemory(bytes, entry.address, std::min<uint32_t>(255, left), MEMMODE_USER | MEMMODE_SILENT);
    positions = 16;
    return std::string(bytes, strnlen(bytes, got));
  }
  if (type == ANA_UNICODE) {
    wchar_t units[256] = {};
    const uint32_t got =
        Readmemory(units, entry.address, std::max<uint32_t>(2, std::min<uint32_t>(510, left) & ~1u),
                   MEMMODE_USER | MEMMODE_SILENT);
    char ansi[512] = {};
    const int length = WideCharToMultiByte(CP_ACP, 0, units, static_cast<int>(wcsnlen(units, got / 2)), ansi,
                                           sizeof ansi - 1, nullptr, nullptr);
    positions = 8;
    return std::string(ansi, std::max(length, 0));
  }
  Disasmresult result;
  if (!Decodecommand(entry.address, result)) return {};
  const std::string_view comment = result.comment;
  auto begins = [&](std::string_view prefix) {
    return comment.size() >= prefix.size() && _strnicmp(comment.data(), prefix.data(), prefix.size()) == 0;
  };
  if (!begins("ASCII ") && !begins("UNICODE ")) return {};
  const size_t quote = comment.find('"');
  if (quote == std::string_view::npos) return {};
  positions = 0;
  return std::string(comment.substr(quote + 1));
}

void Searchreferencetext(int ask) {
  if (gReferences.count == 0) return;
  int start = gReferences.selectedrow + 1;
  if (ask != 0 || gReftext[0] == 0) {
    const POINT point = Rowpoint();
    char text[TEXTLEN] = {};
    std::snprintf(text, sizeof text, "%s", gReftext);
    if (Getreftextxy("Enter text to search for", text, 0, gReferencewindow.font, point.x, point.y) <= 0 || text[0] == 0) return;
    std::snprintf(gReftext, sizeof gReftext, "%s", text);
    if (gReftextentirescope != 0) start = 0;
  }
  for (int row = std::max(start, 0); row < gReferences.count; row++) {
    const auto* entry = static_cast<const Reference*>(Getsortedbyselection(&gReferences, row));
    if (entry == nullptr) continue;
    int positions = 0;
    const std::string candidate = Searchabletext(*entry, positions);
    if (Containstext(candidate, gReftext, positions, gReftextignorecase != 0)) {
      Selectandscroll(&gReferencewindow, row, 2);
      if (gReferencewindow.window != nullptr) InvalidateRect(gReferencewindow.window, nullptr, FALSE);
      return;
    }
  }
  Flash("Item not found");
}

bool Breakable(const Reference& entry) {
  const uint8_t* decode = Finddecode(entry.address, nullptr);
  return decode == nullptr || (*decode & ANA_TYPEMASK) >= ANA_COMMAND;
}

bool Incode(const Reference& entry) {
  const Module* module = Findmodule(entry.address);
  if (module == nullptr || entry.address - module->codebase >= module->codesize) return false;
  return Breakable(entry);
}

// Applies a breakpoint command to every found entry that may start a command (of the destination when `calls`).
void Breakeveryentry(UINT command, const Reference& selected, bool calls) {
  std::vector<uint32_t> addresses;
  for (const Reference& entry : Itemsof<Reference>(gReferences)) {
    if ((entry.type & REFTYPE_FOUND) == 0 || !Breakable(entry)) continue;
    if (calls && entry.destination != selected.destination) continue;
    addresses.push_back(entry.address);
  }
  const Breakeverywhere what = command == kBreakcalls || command == kBreakall   ? Breakeverywhere::set
                               : command == kLogcalls || command == kLogall     ? Breakeverywhere::log
                                                                                : Breakeverywhere::remove;
  const POINT point = Rowpoint();
  {
    const Waitcursor wait;
    Applyeverywhere(addresses, what, gReferencewindow.font, point);
  }
  Broadcast(TWM_REDRAW, 0, 0);
}

bool Hasbreakpoint(const Reference* only) {
  for (int i = 0; i < gReferences.count; i++) {
    const Reference& entry = static_cast<const Reference*>(gReferences.items)[i];
    if ((entry.type & REFTYPE_FOUND) == 0) continue;
    if (only != nullptr && entry.destination != only->destination) continue;
    if (Getbreakpointtype(entry.address) != BPTYPE_NONE) return true;
  }
  return false;
}

std::string Destinationname(uint32_t destination) {
  char label[TEXTLEN] = {};
  if (Findlabel(destination, label) <= 0) std::snprintf(label, sizeof label, "%08X", destination);
  return std::string(label).substr(0, 64);
}

void Apihelp(uint32_t destination) {
  char label[TEXTLEN] = {};
  if (gApihelpfile[0] == 0 || Findlabel(destination, label) <= 0) return;
  std::string name = label;
  const size_t dot = name.find('.');
  if (dot != std::string::npos && dot < 10) name = name.substr(dot + 1);
  if (name.size() > 2 && (name.back() == 'A' || name.back() == 'W') && std::islower(static_cast<unsigned char>(name[name.size() - 2])))
    name.pop_back();
  WinHelpA(gMainwindow, gApihelpfile, HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>(name.c_str()));
}

HMENU Buildmenu(const Reference* entry) {
  HMENU menu = CreatePopupMenu();
  char text[TEXTLEN];
  if (entry != nullptr) {
    AppendMenuA(menu, MF_STRING, kFollow, "&Follow in Disassembler\tEnter");
    if (gReferencemode == REFMODE_STRINGS) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuA(menu, MF_STRING, kSearchtext, "Search for text");
      if (gReftext[0] != 0) AppendMenuA(menu, MF_STRING, kSearchnext, "Search next\tCtrl+L");
    }
    if (gReferencemode == REFMODE_SWITCHES && (entry->type & REFTYPE_FOUND) != 0) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuA(menu, MF_STRING, kSwitchcases, "List switch cases");
    }
    if (Incode(*entry)) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuA(menu, MF_STRING, kToggle, "&Toggle breakpoint\tF2");
      AppendMenuA(menu, MF_STRING, kConditional, "&Conditional breakpoint\tShift+F2");
      AppendMenuA(menu, MF_STRING, kConditionallog, "Conditional &log breakpoint\tShift+F4");
    }
    if (gReferencemode == REFMODE_CALLS && (entry->type & REFTYPE_FOUND) != 0 && entry->destination != 0) {
      const std::string name = Destinationname(entry->destination);
      const int length = static_cast<int>(name.size());
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      char label[TEXTLEN] = {};
      if (gApihelpfile[0] != 0 && Findlabel(entry->destination, label) > 0) {
        std::snprintf(text, sizeof text, "Help on %.*s\tCtrl+F1", length, name.c_str());
        AppendMenuA(menu, MF_STRING, kHelp, text);
      }
      std::snprintf(text, sizeof text, "Set breakpoint on every call to %.*s", length, name.c_str());
      AppendMenuA(menu, MF_STRING, kBreakcalls, text);
      std::snprintf(text, sizeof text, "Set log breakpoint on every call to %.*s", length, name.c_str());
      AppendMenuA(menu, MF_STRING, kLogcalls, text);
      if (Hasbreakpoint(entry)) {
        std::snprintf(text, sizeof text, "Remove all breakpoints on call to %.*s", length, name.c_str());
        AppendMenuA(menu, MF_STRING, kRemovecalls, text);
      }
    }
  }
  if (gReferences.count != 0) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kBreakall, "&Set breakpoint on every command");
    AppendMenuA(menu, MF_STRING, kLogall, "Set log breakpoint on &every command");
    if (Hasbreakpoint(nullptr)) AppendMenuA(menu, MF_STRING, kRemoveall, "&Remove all breakpoints");
  }
  return menu;
}

void Manualbreakpoint(const Reference& entry, int key, int shift) {
  const POINT point = Rowpoint();
  Manualbreakpointxy(entry.address, key, shift, 0, gReferencewindow.font, point.x, point.y);
}

void Runcommand(UINT command, Reference* entry) {
  if (command >= kBreakall && command <= kRemoveall) {
    Breakeveryentry(command, entry != nullptr ? *entry : Reference{}, false);
    return;
  }
  if (entry == nullptr) {
    Pluginmenucommand(ORIGIN_REFERENCES, command, nullptr);
    return;
  }
  switch (command) {
    case kFollow: Follow(*entry); return;
    case kSearchtext: Searchreferencetext(1); return;
    case kSearchnext: Searchreferencetext(0); return;
    case kSwitchcases: {
      const POINT point = Rowpoint();
      const uint32_t destination = Selectswitchcasexy(0, entry->address, gReferencewindow.font, point.x, point.y);
      if (destination != 0) Setcpu(0, destination, 0, 0, CPUMODE_PUSHCODEPLACE | CPUMODE_CENTRE);
      return;
    }
    case kToggle: Manualbreakpoint(*entry, VK_F2, 0); return;
    case kConditional: Manualbreakpoint(*entry, VK_F2, 1); return;
    case kConditionallog: Manualbreakpoint(*entry, VK_F4, 1); return;
    case kHelp: Apihelp(entry->destination); return;
    case kBreakcalls:
    case kLogcalls:
    case kRemovecalls: Breakeveryentry(command, *entry, true); return;
    default: Pluginmenucommand(ORIGIN_REFERENCES, command, entry); return;
  }
}

// Finds the first row whose destination's function name begins with the typed text.
void Typetofind(HWND window) {
  const char* typed = Typedsearchtext(window);
  if (typed == nullptr) return;
  const size_t length = std::strlen(typed);
  Sortsorteddata(&gReferences, gReferences.criterion);
  for (int row = 0; row < gReferences.count; row++) {
    const auto* entry = static_cast<const Reference*>(Getsortedbyselection(&gReferences, row));
    if (entry == nullptr || entry->destination == 0) continue;
    const std::string symbol = Destinationsymbol(entry->destination);
    const std::string_view key = Functionkey(symbol);
    if (key.size() >= length && _strnicmp(key.data(), typed, length) == 0) {
      Selectandscroll(&gReferencewindow, row, 1);
      break;
    }
  }
  InvalidateRect(window, nullptr, FALSE);
}

// The typed search is shared with the Names windows; only this window's own run ends here.
void Endtypetofind(HWND window) {
  if (Typedsearchtext(window) != nullptr) Addsearchchar(window, 0);
}

// The title shows what is typed to find a function while a search runs.
void Paintreferences(HWND window) {
  char title[TEXTLEN + sizeof "Find: "];
  if (const char* typed = Typedsearchtext(window))
    std::snprintf(title, sizeof title, "Find: %s", typed);
  else
    std::snprintf(title, sizeof title, "%s", gTitle);
  SetWindowTextA(window, title);
  Painttable(window, &gReferencewindow, Drawreference);
}

// The window's own keys on the selected entry; false for a key that it leaves to the table and the plug-ins.
bool Referencekey(const Reference& entry, int key, int shift, int ctrl) {
  if (ctrl && key == VK_F1 && gReferencemode == REFMODE_CALLS) {
    Apihelp(entry.destination);
    return true;
  }
  if (!ctrl && (key == VK_F2 || (key == VK_F4 && shift))) {
    Manualbreakpoint(entry, key, shift);
    return true;
  }
  if (!ctrl && key == VK_RETURN) {
    Follow(entry);
    return true;
  }
  if (ctrl && key == 'L' && gReferencemode == REFMODE_STRINGS) {
    Searchreferencetext(kRepeatsearch);
    return true;
  }
  return false;
}

void Referencekeydown(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  int shift = 0;
  int ctrl = 0;
  Getkeymodifiers(message, lparam, &shift, &ctrl);
  Reference* entry = Selected();
  const int key = static_cast<int>(wparam);
  if (entry != nullptr && Referencekey(*entry, key, shift, ctrl)) return;
  if (Tablefunction(&gReferencewindow, window, message, wparam, lparam)) return;
  Callpluginshortcut(ORIGIN_REFERENCES, ctrl, kWithoutalt, shift, key, entry);
}

void Referencesyskeydown(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Endtypetofind(window);
  if (Tablefunction(&gReferencewindow, window, message, wparam, lparam)) return;
  int shift = 0;
  int ctrl = 0;
  Getkeymodifiers(message, lparam, &shift, &ctrl);
  Callpluginshortcut(ORIGIN_REFERENCES, ctrl, kWithalt, shift, static_cast<int>(wparam), Selected());
}

// A double click or Enter on the row `visiblerow` lines below the first shown.
void Followrow(LPARAM visiblerow) {
  const auto* entry = static_cast<const Reference*>(
      Getsortedbyselection(&gReferences, gReferencewindow.firstrow + static_cast<int>(visiblerow)));
  if (entry != nullptr) Follow(*entry);
}

void Trackreferencemenu(HWND window) {
  Reference* entry = Selected();
  const UINT command = Tracklistmenu(gReferencewindow, window, Buildmenu(entry), ORIGIN_REFERENCES, entry);
  if (command != 0) Runcommand(command, Selected());
}

LRESULT CALLBACK Referencewindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      Endtypetofind(window);
      SetWindowTextA(window, "References");
      break;
    case WM_PAINT: Paintreferences(window); return 0;
    case WM_KEYDOWN: Referencekeydown(window, message, wparam, lparam); return 0;
    case WM_CHAR:
      if (gReferencemode != REFMODE_CALLS) break;
      Addsearchchar(window, static_cast<int>(wparam));
      Typetofind(window);
      return 0;
    case WM_SYSKEYDOWN: Referencesyskeydown(window, message, wparam, lparam); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case TWM_CLICK:
    case TWM_SHIFTCLICK:
    case TWM_MOVE: Endtypetofind(window); break;
    case TWM_FOLLOW: Followrow(lparam); return 1;
    case TWM_CLOSING: gRestorewindows |= RESTORE_REFERENCES; return 0;
    case TWM_REDRAW:
    case TWM_MEMCHANGED: InvalidateRect(window, nullptr, FALSE); return 0;
    case TWM_MENU: Trackreferencemenu(window); return 0;
    default: break;
  }
  // The MDI child default must see creation and the frame's messages, or the window never comes into being.
  return Defaultlistproc(gReferencewindow, window, message, wparam, lparam);
}

void Setcolumns() {
  Tablewindow& table = gReferencewindow;
  const bool first = table.bar.columns == 0;
  const bool calls = gReferencemode == REFMODE_CALLS;
  table.bar.columns = 3;
  table.bar.title[0] = gReferencemode == REFMODE_LABELS ? gColumn0labels : gColumn0;
  table.bar.title[1] = gColumn1;
  table.bar.title[2] = gReferencemode == REFMODE_STRINGS ? gColumn2string
                       : calls                           ? gColumn2destination
                                                         : gColumn2comment;
  const int widths[3] = {9, 40, 256};
  for (int i = 0; i < 3; i++) {
    table.bar.defaultwidth[i] = widths[i];
    table.bar.mode[i] = calls && i != 1 ? 0 : COLUMNMODE_FLAT;
  }
  table.mode = TABLEMODE_COPYMENU | TABLEMODE_APPEARANCE | TABLEMODE_PLACEMENT | TABLEMODE_TOPMOST |
               (calls ? TABLEMODE_SORTMENU : 0);
  if (first) {
    table.firstrow = 0;
    table.drawcallback = Drawreference;
  }
}

}  // namespace

HWND Createreferencewindow(const char* title) {
  Setcolumns();
  if (title != nullptr && title[0] != 0) std::snprintf(gTitle, sizeof gTitle, "%s", title);
  if (gTitle[0] == 0) std::snprintf(gTitle, sizeof gTitle, "References");
  Tablewindow& table = gReferencewindow;
  HWND window = table.window;
  if (window != nullptr) {
    InvalidateRect(window, nullptr, FALSE);
  } else {
    if (Registerkxclass(kClass, "ICO_REF", Referencewindowproc) != 0) return nullptr;
    // Opens with the default font, colours, bar and scroll bar, then the saved appearance and placement.
    window = Quicktablewindow(&table, 10, 3, kClass, "References");
    if (window == nullptr) return nullptr;
  }
  SetWindowTextA(window, gTitle);
  SendMessageA(gMdiclient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
  if (!IsZoomed(window)) ShowWindow(window, SW_RESTORE);
  SetFocus(window);
  return window;
}
