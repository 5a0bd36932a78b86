// The Call stack window: one frame line per return address on the thread's stack, each followed by the decoded
// arguments of its call while they are shown.
#include <cstdio>
#include <cstring>

#include "analysis/callstack/callstack.h"
#include "analysis/callstack/walker.h"
#include "base/text.h"
#include "engine/listwindows/listwindow.h"
#include "engine/session/runstate.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "engine/startup/startup.h"
#include "framework/table/ownmenu.h"
#include "karveth/callstack.h"
#include "karveth/cpu.h"
#include "karveth/disasm.h"
#include "karveth/known.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/run.h"
#include "karveth/session.h"
#include "karveth/table.h"
#include "karveth/threads.h"

namespace {

constexpr const char* kClass = "ACALLSTK";
constexpr const char* kTitle = "Call stack";
constexpr uint32_t kWindowmode = TABLEMODE_COPYMENU | TABLEMODE_APPEARANCE | TABLEMODE_PLACEMENT | TABLEMODE_TOPMOST;
constexpr int kShowcode = CPUMODE_PUSHCODEPLACE | CPUMODE_CENTRE | CPUMODE_FOCUSCODE;
constexpr UINT kThreadids = 768;

char gProcedurewithargs[] = "Procedure / arguments";
char gProcedureonly[] = "Procedure";

enum Column { kAddress, kStack, kProcedure, kCalledfrom, kFrame, kColumns };
constexpr Columnspec kColumnspecs[kColumns] = {
    {"Address", 9, COLUMNMODE_FLAT},     {"Stack", 9, COLUMNMODE_FLAT}, {gProcedurewithargs, 36, COLUMNMODE_HEADERMSG},
    {"Called from", 28, COLUMNMODE_FLAT}, {"Frame", 9, COLUMNMODE_FLAT},
};

enum Command : UINT {
  kActualize = 1,
  kToggleargs = 2,
  kFollowstack = 10,
  kShowprocedure = 11,
  kShowcall = 12,
  kExecutetoreturn = 13,
};

bool Isframe(const Callstackitem& line) { return line.argument == CALLSTACK_FRAMELINE; }
bool Hasprocedure(const Callstackitem& line) { return Isframe(line) && line.procedure != 0; }

Callstackitem* Selectedline() { return static_cast<Callstackitem*>(Selecteditem(gCallstackwindow)); }

// The frame line whose call an argument line belongs to.
const Callstackitem* Frameof(const Callstackitem& line) {
  const auto* items = static_cast<const Callstackitem*>(gCallstack.items);
  for (int index = static_cast<int>(&line - items); index >= 0; --index)
    if (Isframe(items[index])) return &items[index];
  return nullptr;
}

// "label+offset", else "MODULE.00401234", else the bare address.
int Codeplace(uint32_t address, std::span<char> text) {
  if (const int length = Decoderelativeoffset(address, 0, text.data(), TEXTLEN); length > 0) return length;
  if (const Module* module = Findmodule(address))
    return Formattext(text, "%.*s.%08X", static_cast<int>(strnlen(module->shortname, MODULE_SHORTNAMELEN)),
                      module->shortname, address);
  return Formattext(text, "%08X", address);
}

int Drawprocedure(const Callstackitem& line, char* text, char* mask, int* flags) {
  const std::span<char> cell(text, TEXTLEN);
  if (Isframe(line)) {
    if (line.procedure == 0) {
      *flags |= DRAWFLAG_HILITE;
      return Formattext(cell, "???");
    }
    int length = Formattext(cell, "%s%s", line.flags & CSF_EXACT ? "" : "? ",
                            line.flags & CSF_GUESSEDPROC   ? "Maybe "
                            : line.flags & CSF_UNKNOWNPROC ? "Includes "
                                                           : "");
    const int prefix = length;
    length += std::max(0, Decodeaddress(line.procedure, 0, 0, text + length, TEXTLEN - length, nullptr));
    if (length == prefix) length += Formattext(cell.subspan(length), "%08X", line.procedure);
    std::memset(mask, CHARATTR_GREY, prefix);
    std::memset(mask + prefix, CHARATTR_HILITE, length - prefix);
    *flags |= DRAWFLAG_MASK;
    return length;
  }
  uint32_t value = 0;
  if (Readmemory(&value, line.stackaddress, 4, MEMMODE_USER | MEMMODE_SILENT) != 4) return Formattext(cell, "  ???");
  const Callstackitem* frame = Frameof(line);
  char argument[TEXTLEN] = {};
  char argumentmask[TEXTLEN] = {};
  const int length =
      Decodeknownargument(frame ? frame->call : 0, line.text, value, 1, argument, argumentmask, nullptr);
  const int shown = Formattext(cell, "  %.*s", length, argument);
  std::memset(mask, 0, 2);
  std::memcpy(mask + 2, argumentmask, std::max(0, shown - 2));
  *flags |= DRAWFLAG_MASK;
  return shown;
}

int Drawcallstack(char* text, char* mask, int* flags, void* item, int column) {
  if (!text || !item) return 0;
  const auto& line = *static_cast<const Callstackitem*>(item);
  const std::span<char> cell(text, TEXTLEN);
  switch (column) {
    case kAddress: return Formattext(cell, "%08X ", line.stackaddress);
    case kStack: return Formattext(cell, "%08X ", line.value);
    case kProcedure: return Drawprocedure(line, text, mask, flags);
    case kCalledfrom: return Isframe(line) && line.call != 0 ? Codeplace(line.call, cell) : 0;
    case kFrame: return Isframe(line) && line.frame != 0 ? Formattext(cell, "%08X", line.frame) : 0;
    default: return 0;
  }
}

void Retitleprocedurecolumn() {
  gCallstackwindow.bar.title[kProcedure] = gShowargsincallstack ? gProcedurewithargs : gProcedureonly;
}

void Toggleargs() {
  gShowargsincallstack = !gShowargsincallstack;
  Retitleprocedurecolumn();
  Buildcallstack(gCallstackthread);
}

void Showincode(uint32_t address) { Setcpu(0, address, 0, 0, kShowcode); }
void Followinstack(uint32_t address) { Setcpu(0, 0, 0, address, CPUMODE_FOCUSSTACK); }

void Executetoreturn(const Callstackitem& line) { Go(0, line.value, STEPMODE_RUN, 0, 1); }

void Settitle(HWND window) {
  char name[THREADNAME_SIZE] = {};
  if (gCallstackthread != 0 && Findthread(gCallstackthread) &&
      Decodethreadname(name, gCallstackthread, THREADNAME_LONG) > 0) {
    char title[TEXTLEN];
    std::snprintf(title, sizeof title, "Call stack of %s", name);
    SetWindowTextA(window, title);
  } else {
    SetWindowTextA(window, kTitle);
  }
}

HMENU Threadmenu() {
  HMENU menu = CreatePopupMenu();
  const auto* threads = static_cast<const Thread*>(gThreads.items);
  const uint32_t shown = Getcputhreadid();
  for (int index = 0; index < gThreads.count; ++index) {
    char text[THREADNAME_SIZE];
    if (threads[index].threadid == gMainthreadid)
      std::snprintf(text, sizeof text, "Main");
    else
      std::snprintf(text, sizeof text, "%08X", threads[index].threadid);
    AppendMenuA(menu, MF_STRING | (threads[index].threadid == shown ? MF_CHECKED : 0), kThreadids + index, text);
  }
  return menu;
}

HMENU Buildmenu(const Callstackitem* line) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, kActualize, "&Actualize");
  AppendMenuA(menu, MF_STRING, kToggleargs, gShowargsincallstack ? "Hide ar&guments\tSpace" : "Show ar&guments\tSpace");
  if (gThreads.count > 1)
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(Threadmenu()), "Thread");
  if (line) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kFollowstack, "Follow address in &stack");
    if (Hasprocedure(*line)) AppendMenuA(menu, MF_STRING, kShowprocedure, "Show &procedure\tEnter");
    if (Isframe(*line) && line->call != 0) {
      AppendMenuA(menu, MF_STRING, kShowcall, "Show &call");
      AppendMenuA(menu, MF_STRING, kExecutetoreturn, "Execute to return\tF4");
    }
  }
  return menu;
}

void Runcommand(UINT command, const Callstackitem* line) {
  if (command >= kThreadids && command < kThreadids + static_cast<UINT>(gThreads.count)) {
    const auto* threads = static_cast<const Thread*>(gThreads.items);
    Setcpu(threads[command - kThreadids].threadid, 0, 0, 0, CPUMODE_KEEPCLOSED | CPUMODE_PUSHCODEPLACE);
    return;
  }
  switch (command) {
    case kActualize: Buildcallstack(gCallstackthread); return;
    case kToggleargs: Toggleargs(); return;
    default: break;
  }
  if (!line) return;
  switch (command) {
    case kFollowstack: Followinstack(line->stackaddress); return;
    case kShowprocedure: Showincode(line->procedure); return;
    case kShowcall: Showincode(line->call); return;
    case kExecutetoreturn: Executetoreturn(*line); return;
    default: return;
  }
}

LRESULT Keydown(HWND window, UINT message, WPARAM key, LPARAM lparam) {
  int shift = 0, ctrl = 0;
  Getkeymodifiers(message, lparam, &shift, &ctrl);
  if (key == VK_SPACE && !ctrl) {
    Toggleargs();
    return 0;
  }
  const Callstackitem* line = Selectedline();
  if (line && !shift && !ctrl) {
    if (key == VK_F4 && Isframe(*line) && line->call != 0) {
      Executetoreturn(*line);
      return 0;
    }
    if (key == VK_RETURN && Hasprocedure(*line)) {
      Showincode(line->procedure);
      return 0;
    }
  }
  return Tablefunction(&gCallstackwindow, window, message, key, lparam);
}

LRESULT Follow(WPARAM position, LPARAM row) {
  const auto* line = static_cast<const Callstackitem*>(
      Getsortedbyselection(&gCallstack, gCallstackwindow.firstrow + static_cast<int>(row)));
  if (!line) return 1;
  switch (static_cast<int>(position >> 16)) {
    case kAddress: Followinstack(line->stackaddress); break;
    case kCalledfrom:
      if (Isframe(*line) && line->call != 0) Showincode(line->call);
      break;
    case kFrame:
      if (Isframe(*line) && line->frame != 0) Followinstack(line->frame);
      break;
    default:
      if (Hasprocedure(*line)) Showincode(line->procedure);
      break;
  }
  return 1;
}

LRESULT CALLBACK Callstackwindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      Settitle(window);
      Painttable(window, &gCallstackwindow, Drawcallstack);
      return 0;
    case WM_DESTROY: SetWindowTextA(window, kTitle); break;
    case WM_KEYDOWN:
    case TWM_KEY: return Keydown(window, message, wparam, lparam);
    case TWM_HEADER:
      if (wparam == kProcedure) Toggleargs();
      return 0;
    case TWM_FOLLOW: return Follow(wparam, lparam);
    case TWM_MENU: {
      const UINT command = Trackownmenu(gCallstackwindow, window, Buildmenu(Selectedline()));
      if (command != 0) Runcommand(command, Selectedline());
      return 0;
    }
    case TWM_CLOSING: gRestorewindows |= RESTORE_CALLSTACK; return 0;
    case TWM_REDRAW: InvalidateRect(window, nullptr, FALSE); return 0;
    default: break;
  }
  return Defaultlistproc(gCallstackwindow, window, message, wparam, lparam);
}

}  // namespace

void Buildcallstack(uint32_t threadid) {
  Listcallstack(threadid);
  if (gCallstackwindow.window) InvalidateRect(gCallstackwindow.window, nullptr, FALSE);
}

HWND Createcallstackwindow(uint32_t threadid) {
  Setupbar(gCallstackwindow, kColumnspecs, kWindowmode);
  Retitleprocedurecolumn();
  const bool opened = gCallstackwindow.window != nullptr;
  if (!opened) gCallstackwindow.drawcallback = Drawcallstack;
  Buildcallstack(threadid);
  return Openlistwindow(gCallstackwindow, kClass, "ICO_STACK", Callstackwindowproc, kTitle, 15, 4);
}
