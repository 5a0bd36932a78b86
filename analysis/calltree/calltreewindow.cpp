// The Call tree window: the callers of one procedure in the first column, the procedures it calls, directly or
// through others, in the third, with back and forward moves through the trees shown.
#include <cstdio>
#include <cstring>
#include <vector>

#include "analysis/callpairs/callpairs.h"
#include "analysis/calltree/calltree.h"
#include "analysis/calltree/tree.h"
#include "analysis/listcommands/listcommands.h"
#include "base/text.h"
#include "engine/listwindows/listwindow.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "engine/startup/startup.h"
#include "framework/table/ownmenu.h"
#include "karveth/breakpoints.h"
#include "karveth/calltree.h"
#include "karveth/cpu.h"
#include "karveth/disasm.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "karveth/table.h"

namespace {

constexpr const char* kClass = "ACALLTREE";
constexpr const char* kTitle = "Call tree";
constexpr uint32_t kWindowmode = TABLEMODE_COPYMENU | TABLEMODE_APPEARANCE | TABLEMODE_PLACEMENT |
                                 TABLEMODE_COLUMNSELECT | TABLEMODE_TOPMOST;
constexpr int kShowcode = CPUMODE_PUSHCODEPLACE | CPUMODE_CENTRE | CPUMODE_FOCUSCODE;
constexpr int kCommentlength = 256;

char gCalls[] = "Calls";
char gCallsdirectly[] = "Calls directly";

enum Column { kCalledfrom, kProcedure, kCalls, kComment, kColumns };
constexpr Columnspec kColumnspecs[kColumns] = {
    {"Called from", 32, COLUMNMODE_FLAT},
    {"Procedure", 32, COLUMNMODE_FLAT},
    {gCalls, 32, COLUMNMODE_HEADERMSG},
    {"Comment", 32, COLUMNMODE_FLAT},
};

enum Command : UINT {
  kTreeforcaller = 1,
  kShowcaller = 2,
  kShowprocedure = 3,
  kTreeforcallee = 4,
  kShowcallee = 5,
  kShowfirstcall = 6,
  kToggle = 31,
  kConditional = 32,
  kConditionallog = 33,
  kBreakcalls = 41,
  kLogcalls = 42,
  kRemovecalls = 43,
  kToggleindirect = 50,
  kPrevious = 51,
  kNext = 52,
};

const Calltreeitem* Selectedrow() { return static_cast<const Calltreeitem*>(Selecteditem(gCalltreewindow)); }
int Selectedcolumn() { return gCalltreewindow.selectedcolumn; }

bool Knowncallee(const Calltreeitem& row) { return row.callee != 0 && row.callee != CALLTREE_UNKNOWN; }

// The address that breakpoint keys act on in the column: the caller, or a known callee.
uint32_t Breakaddress(const Calltreeitem& row, int column) {
  if (column == kCalledfrom) return row.caller;
  if (column == kCalls && Knowncallee(row)) return row.callee;
  return 0;
}

// The menu offers breakpoints on a callee only where it is a procedure.
uint32_t Menubreakaddress(const Calltreeitem& row, int column) {
  if (column == kCalls && (row.flags & CTF_NOPROC) != 0) return 0;
  return Breakaddress(row, column);
}

void Breakpointcolours(uint32_t address, int* flags) {
  const uint32_t type = Getbreakpointtype(address);
  if (type == BPTYPE_NONE || (type & BPTYPE_ACTIVE) == 0) return;
  *flags |= DRAWFLAG_HILITEBK;
  char text[TEXTLEN];
  for (const int nametype : {NAMETYPE_BPCONDITION, NAMETYPE_BPLOG, NAMETYPE_BPCOMMANDS})
    if (Findname(address, nametype, text) > 0) *flags |= DRAWFLAG_SELECTED;
}

// label+offset, else the symbol, else "MODULE.00401234" or the bare address.
int Codeplace(uint32_t address, std::span<char> text) {
  if (const int length = Decoderelativeoffset(address, 0, text.data(), TEXTLEN); length > 0) return length;
  if (const int length = Decodeaddress(address, 0, 0, text.data(), TEXTLEN, nullptr); length > 0) return length;
  if (const Module* module = Findmodule(address))
    return Formattext(text, "%.*s.%08X", static_cast<int>(strnlen(module->shortname, MODULE_SHORTNAMELEN)),
                      module->shortname, address);
  return Formattext(text, "%08X", address);
}

int Drawcallee(const Calltreeitem& row, char* text, int* flags) {
  const std::span<char> cell(text, TEXTLEN);
  if (row.callee == 0) return 0;
  if (row.callee == CALLTREE_UNKNOWN) {
    *flags |= DRAWFLAG_HILITE;
    return Formattext(cell, "Unknown destination(s)");
  }
  int length = 0;
  if ((row.flags & CTF_DIRECT) == 0) {
    *flags |= DRAWFLAG_GREY;
    length = Formattext(cell, " > ");
  }
  length += Codeplace(row.callee, cell.subspan(length));
  Breakpointcolours(row.callee, flags);
  return length;
}

struct Tag {
  uint32_t flag;
  const char* text;
};
constexpr Tag kTags[] = {
    {CTF_SYSTEM, "Sys  "}, {CTF_NOPROC, "???  "}, {CTF_RETN, "RETN "}, {CTF_PURE, "Pure "}, {CTF_LEAF, "Leaf "},
};

int Drawcomment(const Calltreeitem& row, char* text, char* mask, int* flags) {
  if (row.callee == 0) return 0;
  const char* tag = "     ";
  for (const Tag& candidate : kTags)
    if (row.flags & candidate.flag) {
      tag = candidate.text;
      break;
    }
  int length = Formattext({text, TEXTLEN}, "%s", tag);
  std::memset(mask, CHARATTR_HILITE, length);
  char comment[TEXTLEN] = {};
  if (Knowncallee(row) &&
      (Findname(row.callee, NAMETYPE_COMMENT, comment) > 0 || Findname(row.callee, NAMETYPE_LIBCOMMENT, comment) > 0)) {
    const int added = Formattext({text + length, static_cast<size_t>(kCommentlength - length)}, "%s", comment);
    std::memset(mask + length, 0, added);
    length += added;
  }
  *flags |= DRAWFLAG_MASK;
  return length;
}

int Drawcalltree(char* text, char* mask, int* flags, void* item, int column) {
  if (!text || !item) return 0;
  const auto& row = *static_cast<const Calltreeitem*>(item);
  const std::span<char> cell(text, TEXTLEN);
  switch (column) {
    case kCalledfrom:
      if (row.caller == 0) return 0;
      Breakpointcolours(row.caller, flags);
      return Codeplace(row.caller, cell);
    case kProcedure:
      if (row.procedure != 0) {
        int length = Decodeaddress(row.procedure, 0, 0, text, TEXTLEN, nullptr);
        if (length <= 0) length = Formattext(cell, "%08X", row.procedure);
        *flags |= DRAWFLAG_HILITE;
        Breakpointcolours(row.procedure, flags);
        return length;
      }
      return row.flags & CTF_RECURSIVE ? Formattext(cell, "(Recursive)") : 0;
    case kCalls: return Drawcallee(row, text, flags);
    case kComment: return Drawcomment(row, text, mask, flags);
    default: return 0;
  }
}

void Retitlecallscolumn() { gCalltreewindow.bar.title[kCalls] = gShowinducedcalls ? gCalls : gCallsdirectly; }

void Toggleindirect() {
  gShowinducedcalls = !gShowinducedcalls;
  Retitlecallscolumn();
  Buildcalltree(0, CALLTREE_REBUILD);
}

void Showincode(uint32_t address) { Setcpu(0, address, 0, 0, kShowcode); }

// The tree for the procedure that contains a call.
void Treeforcaller(uint32_t call) { Buildcalltree(call, CALLTREE_NEW); }

const Calltreeitem* Rootrow() { return static_cast<const Calltreeitem*>(Findsorteddata(&gCalltree, 0)); }

void Showfirstcall(const Calltreeitem& row) {
  const Calltreeitem* root = Rootrow();
  if (!root) return;
  uint32_t start = 0, end = 0;
  Calltreerange(root->procedure, start, end);
  for (int k = Findcallsfrom(start); k < gCallpaircount && gCallpairs[k].caller < end; ++k)
    if (gCallpairs[k].callee == row.callee) {
      Showincode(gCallpairs[k].caller);
      return;
    }
}

POINT Rowpoint() { return Dialogpoint(gCalltreewindow, Selectedcolumn()); }

void Manualbreakpoint(uint32_t address, int key, int shift) {
  const POINT point = Rowpoint();
  Manualbreakpointxy(address, key, shift, 0, gCalltreewindow.font, point.x, point.y);
}

std::vector<uint32_t> Breakablecallers() {
  std::vector<uint32_t> callers;
  for (int row = 0;; ++row) {
    const auto* item = static_cast<const Calltreeitem*>(Findsorteddata(&gCalltree, static_cast<uint32_t>(row)));
    if (!item || item->caller == 0) break;
    if (Isbreakableaddress(item->caller)) callers.push_back(item->caller);
  }
  return callers;
}

void Breakallcalls(Breakeverywhere command) {
  Breakeverywhereat(Breakablecallers(), command, "No calls", gCalltreewindow.font, Rowpoint());
}

HMENU Buildmenu(const Calltreeitem* row, int column) {
  HMENU menu = CreatePopupMenu();
  const auto separate = [menu] {
    if (GetMenuItemCount(menu) > 0) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  };
  if (row) {
    if (column == kCalledfrom && row->caller != 0) {
      AppendMenuA(menu, MF_STRING, kTreeforcaller, "&Tree for calling procedure\tEnter");
      AppendMenuA(menu, MF_STRING, kShowcaller, "&Follow command in Disassembler");
    }
    if (column == kProcedure && row->procedure != 0)
      AppendMenuA(menu, MF_STRING, kShowprocedure, "&Follow in Disassembler\tEnter");
    if (column == kCalls && Knowncallee(*row)) {
      AppendMenuA(menu, MF_STRING, kTreeforcallee, "&Tree for called procedure\tEnter");
      AppendMenuA(menu, MF_STRING, kShowcallee, "&Follow in Disassembler");
    }
    if (column == kComment && Knowncallee(*row))
      AppendMenuA(menu, MF_STRING, kShowcallee, "&Follow in Disassembler\tEnter");
    if ((column == kCalls || column == kComment) && row->callee != 0 && (row->flags & CTF_DIRECT))
      AppendMenuA(menu, MF_STRING, kShowfirstcall, "Show first call in Disassembler");
    const uint32_t address = Menubreakaddress(*row, column);
    if (address != 0 && Isbreakableaddress(address)) {
      separate();
      AppendMenuA(menu, MF_STRING, kToggle, "&Toggle breakpoint\tF2");
      AppendMenuA(menu, MF_STRING, kConditional, "&Conditional breakpoint\tShift+F2");
      AppendMenuA(menu, MF_STRING, kConditionallog, "Conditional &log breakpoint\tShift+F4");
    }
  }
  const Calltreeitem* root = Rootrow();
  if (column == kCalledfrom && root && root->caller != 0 && Isbreakableaddress(root->caller)) {
    separate();
    AppendMenuA(menu, MF_STRING, kBreakcalls, "Set breakpoint on every call");
    AppendMenuA(menu, MF_STRING, kLogcalls, "Set log breakpoint on every call");
    AppendMenuA(menu, MF_STRING, kRemovecalls, "Remove breakpoints from all calls");
  }
  separate();
  AppendMenuA(menu, MF_STRING, kToggleindirect, gShowinducedcalls ? "Hide &indirect calls\tSpace" : "Show &indirect calls\tSpace");
  if (Hasearliertree()) AppendMenuA(menu, MF_STRING, kPrevious, "Previous\tMinus");
  if (Haslatertree()) AppendMenuA(menu, MF_STRING, kNext, "Next\tPlus");
  return menu;
}

void Runcommand(UINT command, const Calltreeitem* row, int column) {
  switch (command) {
    case kToggleindirect: Toggleindirect(); return;
    case kPrevious: Buildcalltree(0, CALLTREE_BACK); return;
    case kNext: Buildcalltree(0, CALLTREE_FORWARD); return;
    case kBreakcalls: Breakallcalls(Breakeverywhere::set); return;
    case kLogcalls: Breakallcalls(Breakeverywhere::log); return;
    case kRemovecalls: Breakallcalls(Breakeverywhere::remove); return;
    default: break;
  }
  if (!row) return;
  const Calltreeitem copy = *row;  // rebuilding the tree moves the rows
  switch (command) {
    case kTreeforcaller: Treeforcaller(copy.caller); return;
    case kShowcaller: Showincode(copy.caller); return;
    case kShowprocedure: Showincode(copy.procedure); return;
    case kTreeforcallee: Buildcalltree(copy.callee, CALLTREE_NEW); return;
    case kShowcallee: Showincode(copy.callee); return;
    case kShowfirstcall: Showfirstcall(copy); return;
    case kToggle: Manualbreakpoint(Breakaddress(copy, column), VK_F2, 0); return;
    case kConditional: Manualbreakpoint(Breakaddress(copy, column), VK_F2, 1); return;
    case kConditionallog: Manualbreakpoint(Breakaddress(copy, column), VK_F4, 1); return;
    default: return;
  }
}

// What Enter and a double click do on a column of a row.
void Follow(const Calltreeitem& row, int column) {
  const Calltreeitem copy = row;
  switch (column) {
    case kProcedure:
      if (copy.procedure != 0) Showincode(copy.procedure);
      return;
    case kCalls:
      if (Knowncallee(copy)) Buildcalltree(copy.callee, CALLTREE_NEW);
      return;
    case kComment:
      if (Knowncallee(copy)) Showincode(copy.callee);
      return;
    default:
      if (copy.caller != 0) Treeforcaller(copy.caller);
      return;
  }
}

LRESULT Keydown(HWND window, UINT message, WPARAM key, LPARAM lparam) {
  int shift = 0, ctrl = 0;
  Getkeymodifiers(message, lparam, &shift, &ctrl);
  const Calltreeitem* row = Selectedrow();
  if (key == VK_RETURN && !shift && !ctrl) {
    if (row) Follow(*row, Selectedcolumn());
    return 0;
  }
  if (key == VK_SPACE && !ctrl) {
    Toggleindirect();
    return 0;
  }
  if (row && !ctrl && (key == VK_F2 || (key == VK_F4 && shift))) {
    const uint32_t address = Breakaddress(*row, Selectedcolumn());
    if (address != 0) Manualbreakpoint(address, static_cast<int>(key), shift);
    return 0;
  }
  return Tablefunction(&gCalltreewindow, window, message, key, lparam);
}

LRESULT CALLBACK Calltreewindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: Painttable(window, &gCalltreewindow, Drawcalltree); return 0;
    case WM_KEYDOWN:
    case TWM_KEY: return Keydown(window, message, wparam, lparam);
    case WM_CHAR:
      if (wparam == '-') Buildcalltree(0, CALLTREE_BACK);
      if (wparam == '+') Buildcalltree(0, CALLTREE_FORWARD);
      return 0;
    case TWM_FOLLOW: {
      const auto* row = static_cast<const Calltreeitem*>(
          Getsortedbyselection(&gCalltree, gCalltreewindow.firstrow + static_cast<int>(lparam)));
      if (row) Follow(*row, static_cast<int>(wparam >> 16));
      return 1;
    }
    case TWM_HEADER:
      if (wparam == kCalls) Toggleindirect();
      return 0;
    case TWM_MENU: {
      const int column = Selectedcolumn();
      const UINT command =
          Trackownmenu(gCalltreewindow, window, Buildmenu(Selectedrow(), column));
      if (command != 0) Runcommand(command, Selectedrow(), column);
      return 0;
    }
    case TWM_CLOSING: gRestorewindows |= RESTORE_CALLTREE; return 0;
    case TWM_REDRAW: InvalidateRect(window, nullptr, FALSE); return 0;
    default: break;
  }
  return Defaultlistproc(gCalltreewindow, window, message, wparam, lparam);
}

}  // namespace

void Buildcalltree(uint32_t address, int mode) {
  const std::optional<uint32_t> shown = Movecalltreehistory(address, mode);
  if (!shown) return;
  Listcalltree(*shown);
  if (gCalltreewindow.window) {
    Selectandscroll(&gCalltreewindow, 0, SCROLLTO_TOP);
    InvalidateRect(gCalltreewindow.window, nullptr, FALSE);
  }
}

HWND Createcalltreewindow(uint32_t address) {
  Setupbar(gCalltreewindow, kColumnspecs, kWindowmode);
  Retitlecallscolumn();
  if (!gCalltreewindow.window) gCalltreewindow.drawcallback = Drawcalltree;
  HWND window = Openlistwindow(gCalltreewindow, kClass, "ICO_CALLTREE", Calltreewindowproc, kTitle, 15, 4);
  if (!window) return nullptr;
  Buildcalltree(address, CALLTREE_NEW);
  return window;
}
