// The Breakpoints window: one row per INT3 breakpoint, with keys and a menu to remove, disable, enable, edit and
// follow them.
#include "engine/listwindows/listwindows.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/text.h"
#include "engine/listwindows/listwindow.h"
#include "engine/listwindows/rowtexts.h"
#include "engine/plugins/plugins.h"
#include "engine/session/session.h"
#include "engine/startup/startup.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/dialogs.h"
#include "karveth/disasm.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/plugin.h"
#include "karveth/session.h"
#include "karveth/threads.h"

namespace {

constexpr uint32_t kWindowmode = TABLEMODE_TOPMOST | TABLEMODE_PLACEMENT | TABLEMODE_APPEARANCE | TABLEMODE_COPYMENU;
constexpr int kSymbolmode = 0x2C;
constexpr uint32_t kCommandbytes = 16;
constexpr int kModulenameshown = 8;
constexpr int kFollowmode = 13;

enum Column { kAddress, kModule, kActive, kDisassembly, kComment, kColumns };
constexpr Columnspec kColumnspecs[kColumns] = {
    {"Address", 9, COLUMNMODE_FLAT},     {"Module", 9, COLUMNMODE_FLAT},   {"Active", 25, COLUMNMODE_FLAT},
    {"Disassembly", 36, COLUMNMODE_FLAT}, {"Comment", 256, COLUMNMODE_FLAT},
};

enum Command : UINT {
  kRemove = 1,
  kDisable = 2,
  kEnable = 3,
  kEditcondition = 4,
  kFollow = 5,
  kDisableall = 11,
  kEnableall = 12,
};

struct Names {
  char condition[TEXTLEN];
  char log[TEXTLEN];
  char explanation[TEXTLEN];
};

Breakpointfacts Factsof(const Breakpoint& breakpoint, Names& names) {
  Breakpointfacts facts;
  uint32_t passcount = 0;
  facts.type = Getbreakpointtypecount(breakpoint.address, &passcount);
  facts.recorded = facts.type != BPTYPE_NONE;
  facts.passcount = passcount;
  facts.condition = std::string_view(names.condition, Findname(breakpoint.address, NAMETYPE_BPCONDITION, names.condition));
  facts.log = std::string_view(names.log, Findname(breakpoint.address, NAMETYPE_BPLOG, names.log));
  facts.explanation =
      std::string_view(names.explanation, Findname(breakpoint.address, NAMETYPE_BPEXPLANATION, names.explanation));
  return facts;
}

bool Iseip(uint32_t address) {
  const Thread* thread = Findthread(Getcputhreadid());
  return thread && thread->registersvalid && thread->registers.eip == address;
}

int Drawaddress(std::span<char> text, int* flags, uint32_t address) {
  Textbuilder out(text);
  out.hex(address, 8);
  char symbol[TEXTLEN];
  if (Decodeaddress(address, 0, kSymbolmode, symbol, TEXTLEN, nullptr) > 0) out.add(' ').add(symbol);
  if (Iseip(address)) *flags |= DRAWFLAG_INVERSE;
  return out.length();
}

int Drawcommand(std::span<char> text, uint32_t address) {
  const Memoryblock* block = Findmemory(address);
  uint32_t size = kCommandbytes;
  if (block) size = std::min<uint32_t>(size, block->base + block->size - address);
  std::array<uint8_t, kCommandbytes> bytes{};
  size = Readmemory(bytes.data(), address, size, MEMMODE_USER | MEMMODE_SILENT);
  if (size == 0) return Copytext(text, "(Unable to read memory)");
  static Disasmresult result;
  Disasm(bytes.data(), size, address, nullptr, &result, DISASMMODE_COMMENTS, 0);
  return Copytext(text, result.text);
}

int Drawbreakpoint(char* textbuffer, char*, int* flags, void* item, int column) {
  if (!textbuffer || !item) return 0;
  const auto& breakpoint = *static_cast<Breakpoint*>(item);
  const std::span<char> text(textbuffer, TEXTLEN);
  switch (column) {
    case kAddress: return Drawaddress(text, flags, breakpoint.address);
    case kModule: {
      const Module* module = Findmodule(breakpoint.address);
      return module ? Formattext(text, "%.*s", kModulenameshown, module->shortname) : 0;
    }
    case kActive: {
      Names names;
      return Breakpointstatetext(text, Factsof(breakpoint, names));
    }
    case kDisassembly: return Drawcommand(text, breakpoint.address);
    case kComment: return Findname(breakpoint.address, NAMETYPE_COMMENT, textbuffer);
    default: return 0;
  }
}

Breakpoint* Selectedbreakpoint() { return static_cast<Breakpoint*>(Selecteditem(gBreakpointwindow)); }

void Redrawall() { Broadcast(TWM_REDRAW, 0, 0); }

void Removebreakpoint(const Breakpoint& breakpoint) {
  const int row = gBreakpoints.selectedrow;
  Deletebreakpoints(breakpoint.address, breakpoint.address + 1, 0);
  const int last = gBreakpoints.count - 1;
  if (last >= 0) Selectandscroll(&gBreakpointwindow, std::min(row, last), SCROLLTO_NEAREST);
  Redrawall();
}

// Space: an active breakpoint is disabled and a disabled one enabled; other stops stay as they are. The selection
// moves one row down either way.
void Togglebreakpoint(const Breakpoint& breakpoint) {
  const uint32_t type = Getbreakpointtypecount(breakpoint.address, nullptr);
  if ((type & BPTYPE_ACTIVE) != 0)
    Setbreakpointext(breakpoint.address, BPTYPE_DISABLE, 0, 0);
  else if ((type & BPTYPE_DISABLED) != 0)
    Setbreakpointext(breakpoint.address, BPTYPE_ENABLE, 0, 0);
  if (gBreakpoints.selectedrow + 1 < gBreakpoints.count)
    Selectandscroll(&gBreakpointwindow, gBreakpoints.selectedrow + 1, SCROLLTO_NEAREST);
  Redrawall();
}

void Setall(uint32_t from, uint32_t request) {
  std::vector<uint32_t> addresses;
  for (const Breakpoint& breakpoint : Itemsof<Breakpoint>(gBreakpoints))
    if ((breakpoint.type & from) != 0) addresses.push_back(breakpoint.address);
  for (uint32_t address : addresses) Setbreakpointext(address, request, 0, 0);
}

void Editcondition(const Breakpoint& breakpoint, POINT point) {
  const uint32_t address = breakpoint.address;
  char text[TEXTLEN];
  if (Findname(address, NAMETYPE_BPLOG, text) > 0) {
    uint32_t passcount = 0;
    Getbreakpointtypecount(address, &passcount);
    const int answer = Editcondbreakxy(address, &passcount, 0, gBreakpointwindow.font, point.x, point.y);
    if (answer == 1) Deletebreakpoints(address, address + 1, 0);
    if (answer == 0) Setbreakpointext(address, BPTYPE_SETKEEP, 0, passcount);
    return;
  }
  Findname(address, NAMETYPE_BPCONDITION, text);
  const Text title = Formatted("Change condition at %08X", address);
  if (Gettextxy(title.c_str(), text, 0, NAMETYPE_HISTCONDITION, gBreakpointwindow.font, point.x, point.y) < 0) return;
  Insertname(address, NAMETYPE_BPCONDITION, text);
}

struct Counts {
  int active = 0;
  int disabled = 0;
};

Counts Countbreakpoints() {
  Counts counts;
  for (const Breakpoint& breakpoint : Itemsof<Breakpoint>(gBreakpoints)) {
    if ((breakpoint.type & BPTYPE_ACTIVE) != 0) ++counts.active;
    if ((breakpoint.type & BPTYPE_DISABLED) != 0) ++counts.disabled;
  }
  return counts;
}

HMENU Buildmenu(const Breakpoint* breakpoint) {
  HMENU menu = CreatePopupMenu();
  const Counts counts = Countbreakpoints();
  if (breakpoint) {
    const uint32_t type = breakpoint->type;
    AppendMenuA(menu, MF_STRING, kRemove, "&Remove\tDel");
    if ((type & BPTYPE_ACTIVE) != 0) AppendMenuA(menu, MF_STRING, kDisable, "&Disable\tSpace");
    if ((type & BPTYPE_DISABLED) != 0) AppendMenuA(menu, MF_STRING, kEnable, "&Enable\tSpace");
    if ((type & (BPTYPE_ACTIVE | BPTYPE_DISABLED)) != 0) AppendMenuA(menu, MF_STRING, kEditcondition, "Edi&t condition");
    AppendMenuA(menu, MF_STRING, kFollow, "&Follow in Disassembler\tEnter");
    if (counts.active + counts.disabled > 0) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  }
  if (counts.active > 0) AppendMenuA(menu, MF_STRING, kDisableall, "Disable &all");
  if (counts.disabled > 0) AppendMenuA(menu, MF_STRING, kEnableall, "E&nable all");
  return menu;
}

// Carries out a menu choice; false when nobody took it.
bool Runcommand(UINT command, Breakpoint* breakpoint, POINT point) {
  switch (command) {
    case kDisableall: Setall(BPTYPE_ACTIVE, BPTYPE_DISABLE); break;
    case kEnableall: Setall(BPTYPE_DISABLED, BPTYPE_ENABLE); break;
    default:
      if (breakpoint == nullptr || command > kFollow || command == 0)
        return Pluginmenucommand(ORIGIN_BREAKPOINTS, command, breakpoint) != 0;
      switch (command) {
        case kRemove: Removebreakpoint(*breakpoint); return true;
        case kDisable:
        case kEnable: Togglebreakpoint(*breakpoint); return true;
        case kEditcondition: Editcondition(*breakpoint, point); break;
        case kFollow: Setcpu(0, breakpoint->address, 0, 0, kFollowmode); return true;
      }
  }
  Redrawall();
  return true;
}

LRESULT Keydown(HWND window, UINT message, WPARAM key, LPARAM lparam) {
  Breakpoint* breakpoint = Selectedbreakpoint();
  int ctrl = 0;
  Getkeymodifiers(message, lparam, nullptr, &ctrl);
  if (!ctrl && breakpoint && key == VK_DELETE) {
    Removebreakpoint(*breakpoint);
  } else if (!ctrl && breakpoint && key == VK_RETURN) {
    Setcpu(0, breakpoint->address, 0, 0, kFollowmode);
  } else if (!ctrl && breakpoint && key == VK_SPACE) {
    Togglebreakpoint(*breakpoint);
  } else if (Tablefunction(&gBreakpointwindow, window, message, key, lparam)) {
    return 0;
  }
  return Offerkeytoplugins(ORIGIN_BREAKPOINTS, message, key, lparam, Selectedbreakpoint());
}

LRESULT CALLBACK Breakpointwindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: Painttable(window, &gBreakpointwindow, Drawbreakpoint); return 0;
    case WM_KEYDOWN:
    case TWM_KEY: return Keydown(window, message, wparam, lparam);
    case WM_SYSKEYDOWN:
    case TWM_SYSKEY:
      if (Tablefunction(&gBreakpointwindow, window, message, wparam, lparam)) return 0;
      return Offerkeytoplugins(ORIGIN_BREAKPOINTS, message, wparam, lparam, Selectedbreakpoint());
    case TWM_MENU: {
      Breakpoint* breakpoint = Selectedbreakpoint();
      const POINT point = Dialogpoint(gBreakpointwindow, kModule);
      const UINT command =
          Tracklistmenu(gBreakpointwindow, window, Buildmenu(breakpoint), ORIGIN_BREAKPOINTS, breakpoint);
      if (command != 0) Runcommand(command, Selectedbreakpoint(), point);
      return 0;
    }
    case TWM_FOLLOW:
      if (Breakpoint* breakpoint = Selectedbreakpoint()) Setcpu(0, breakpoint->address, 0, 0, kFollowmode);
      return 1;
    case TWM_CLOSING: gRestorewindows |= RESTORE_BREAKPOINTS; return 0;
    case TWM_REDRAW: InvalidateRect(window, nullptr, FALSE); return 0;
    default: break;
  }
  return Defaultlistproc(gBreakpointwindow, window, message, wparam, lparam);
}

}  // namespace

HWND Createbreakpointwindow() {
  Setupbar(gBreakpointwindow, kColumnspecs, kWindowmode);
  return Openlistwindow(gBreakpointwindow, "ABPOINT", "ICO_BPOINT", Breakpointwindowproc, "Breakpoints", 15, 4);
}
