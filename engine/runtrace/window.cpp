// The Run trace window: one row per held step, the newest at the bottom, to follow steps in the CPU window, mark an
// address and jump between its steps, profile, clear the trace and log it to a text file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/text.h"
#include "engine/listwindows/listwindow.h"
#include "engine/plugins/plugins.h"
#include "engine/runtrace/record.h"
#include "engine/runtrace/view.h"
#include "engine/runtrace/window.h"
#include "engine/settings/options.h"
#include "engine/settings/settings.h"
#include "engine/startup/startup.h"
#include "framework/table/layout.h"
#include "karveth/cpu.h"
#include "karveth/dialogs.h"
#include "karveth/disasm.h"
#include "karveth/dump.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/opening.h"
#include "karveth/plugin.h"
#include "karveth/runtrace.h"
#include "karveth/session.h"

Tablewindow gRuntracewindow;

namespace {

constexpr uint32_t kWindowmode = TABLEMODE_COPYMENU | TABLEMODE_APPEARANCE | TABLEMODE_NODATA | TABLEMODE_PLACEMENT |
                                 TABLEMODE_REPAINTNOW | TABLEMODE_HIGHLIGHTMENU | TABLEMODE_TOPMOST;
constexpr int kBackstepmode = CPUMODE_TRACEBACKSTEP | CPUMODE_CENTRE;
constexpr int kSyncmode = kBackstepmode | CPUMODE_KEEPCLOSED | CPUMODE_PAINTNOW;

enum Column { kBack, kThread, kModule, kAddress, kCommand, kLast, kColumns };
char kRegisterstitle[] = "Modified registers";
char kCommenttitle[] = "Comment$or message";
constexpr Columnspec kColumnspecs[kColumns] = {
    {"Back", 9, COLUMNMODE_FLAT},    {"Thread", 9, COLUMNMODE_FLAT},   {"Module", 9, COLUMNMODE_FLAT},
    {"Address", 9, COLUMNMODE_FLAT}, {"Command", 32, COLUMNMODE_FLAT}, {kRegisterstitle, 256, COLUMNMODE_HEADERMSG},
};

enum Command : UINT {
  kFollow = 1,
  kTogglecolumn = 2,
  kHighlightfirst = 10,  // + register
  kHighlightnone = 18,
  kMarkselected = 20,
  kMarkaddress = 21,
  kUnmark = 22,
  kPrevious = 23,
  kNext = 24,
  kProfilemodule = 25,
  kGlobalprofile = 26,
  kClear = 30,
  kLogtofile = 31,
  kCloselog = 32,
};

int gShowregisters = 1;

// What one row shows, rebuilt only when the trace or the row changes.
struct Rowcache {
  uint32_t version = ~0u;
  int back = -1;
  bool valid = false;
  Registers step{};
  Registers newer{};
  bool hasnewer = false;
  uint8_t command[RUNTRACE_COMMANDLEN] = {};
  int commandbytes = -1;
  char comment[RUNTRACE_COMMENTLEN] = {};
};
Rowcache gRow;

const Rowcache& Rowof(int back) {
  if (gRow.version == gRuntraceversion && gRow.back == back) return gRow;
  gRow.version = gRuntraceversion;
  gRow.back = back;
  gRow.valid = Getruntraceregisters(back, &gRow.step, nullptr, nullptr, gRow.comment) >= 0;
  gRow.hasnewer = back > 0 && Getruntraceregisters(back - 1, &gRow.newer, nullptr, nullptr, nullptr) >= 0;
  Registers older;
  gRow.commandbytes = Getruntraceregisters(back + 1, &older, nullptr, gRow.command, nullptr);
  return gRow;
}

int Visible() {
  if (!gRuntracewindow.window) return 1;
  RECT client;
  GetClientRect(gRuntracewindow.window, &client);
  return Visiblerows(gRuntracewindow, client.bottom);
}

void Repaintnow() {
  if (!gRuntracewindow.window) return;
  InvalidateRect(gRuntracewindow.window, nullptr, FALSE);
  UpdateWindow(gRuntracewindow.window);
}

void Synchronisecpu() {
  if (gSynccpuruntrace && Runtracesize() > 0)
    Setcpu(0, static_cast<uint32_t>(gRuntraceview.selectedback), 0, 0, kSyncmode);
}

// The command of a step: its recorded bytes, or what memory holds there now. Sets the flags for a changed, unknown
// or run-through command.
int Drawcommand(Textbuilder& out, char* mask, int* flags, const Rowcache& row, bool colours) {
  if (row.commandbytes == 0 && row.command[0] == 1) return out.add("...").length();
  const uint32_t address = row.step.eip;
  uint8_t memory[RUNTRACE_COMMANDLEN];
  uint32_t readable = 0;
  if (const Memoryblock* block = Findmemory(address)) {
    const uint32_t left = block->base + block->size - address;
    readable =
        Readmemory(memory, address, std::min<uint32_t>(RUNTRACE_COMMANDLEN, left), MEMMODE_USER | MEMMODE_SILENT);
  }
  const bool recorded = row.commandbytes > 0;
  if (!recorded && readable == 0) {
    if (flags) *flags |= DRAWFLAG_GREY;
    return out.add("???").length();
  }
  const uint8_t* bytes = recorded ? row.command : memory;
  const uint32_t count = recorded ? static_cast<uint32_t>(row.commandbytes) : readable;
  if (recorded && readable > 0 && flags && (readable < count || std::memcmp(memory, row.command, count) != 0))
    *flags |= DRAWFLAG_HILITE;
  static Disasmresult result;
  const int scheme = colours ? gRuntracewindow.highlighting : 0;
  Disasm(bytes, count, address, nullptr, &result, DISASMMODE_COMMENTS | (scheme << DISASMMODE_SCHEMESHIFT),
         row.step.threadid);
  out.add(result.text);
  if (scheme > 0 && mask && flags && !(*flags & DRAWFLAG_HILITE)) {
    std::memcpy(mask, result.colours, static_cast<size_t>(out.length()));
    *flags |= DRAWFLAG_MASK;
  }
  return out.length();
}

int Drawaddress(Textbuilder& out, int* flags, uint32_t address) {
  if (Addlabeledaddress(out, address) && gHighlightsymboliclabels) *flags |= DRAWFLAG_HILITE;
  return out.length();
}

// The comment's mark bytes become line glyphs; the rest is highlighted after a closing mark.
int Drawcomment(Textbuilder& out, char* mask, int* flags, const char* comment) {
  const auto* text = reinterpret_cast<const uint8_t*>(comment);
  size_t marks = 0;
  char last = 0;
  while (text[marks] & kCommentglyphbit) {
    last = static_cast<char>(text[marks] & ~kCommentglyphbit);
    out.add(last);
    marks++;
  }
  out.add(comment + marks);
  if (marks > 0 && mask) {
    std::fill(mask, mask + out.length(), 0);
    std::fill(mask, mask + std::min<size_t>(marks, out.length()), CHARATTR_GLYPH);
    // The marks of an argument tree's last line close its bracket, and the argument after them stands out.
    if (last == GLYPH_END || last == GLYPH_SINGLE)
      std::fill(mask + std::min<size_t>(marks, out.length()), mask + out.length(), CHARATTR_HILITE);
    *flags |= DRAWFLAG_MASK;
  }
  return out.length();
}

int Drawlast(Textbuilder& out, char* mask, int* flags, int back, const Rowcache& row) {
  if (!gShowregisters) {
    char comment[TEXTLEN];
    if (Findname(row.step.eip, NAMETYPE_COMMENT, comment) > 0) return out.add(comment).length();
    return Drawcomment(out, mask, flags, row.comment);
  }
  if (back <= 0 || !row.hasnewer) return 0;
  const Changespan span = Appendregisterchanges(out, row.step, row.newer, gHighlightedtraceregister);
  if (span.start >= 0 && mask) {
    std::fill(mask, mask + out.length(), 0);
    std::fill(mask + span.start, mask + span.end, CHARATTR_HILITE);
    *flags |= DRAWFLAG_MASK;
  }
  return out.length();
}

int Drawruntrace(char* textbuffer, char* mask, int* flags, void* item, int column) {
  const auto* table = static_cast<Tablewindow*>(item);
  const int steps = Runtracesize();
  if (!textbuffer || !table || steps == 0 || table->firstrow > gRuntraceview.topback) return 0;
  const int back = gRuntraceview.topback - table->firstrow;
  if (back >= steps) return 0;
  if (back == gRuntraceview.selectedback) *flags |= DRAWFLAG_SELECTED;
  const Runtraceitem* step = Runtracestep(back);
  const Rowcache& row = Rowof(back);
  if (!step || !row.valid) return 0;
  Textbuilder out(std::span(textbuffer, TEXTLEN));
  switch (column) {
    case kBack:
      if (gRuntracemark && step->eip == gRuntracemark) *flags |= DRAWFLAG_INVERSE;
      return out.addf("%i.", back).length();
    case kThread:
      if (back == 0) return 0;
      return Decodethreadname(textbuffer, row.step.threadid, 0);
    case kModule:
      if (const Module* module = Findmodule(step->eip))
        return out.add(Fieldtext(std::span(module->shortname, MODULE_SHORTNAMELEN))).length();
      return 0;
    case kAddress: return Drawaddress(out, flags, step->eip);
    case kCommand: return Drawcommand(out, mask, flags, row, true);
    case kLast: return Drawlast(out, mask, flags, back, row);
    default: return 0;
  }
}

// The gathered steps, oldest first, as the live log would have written them.
void Flushgathered(FILE* file) {
  const int steps = Runtracesize();
  if (steps <= 1) return;
  const Waitcursor waiting;
  std::fputs("    Flushing gathered information\n", file);
  char carried[TEXTLEN] = "";
  for (int back = steps - 1; back >= 1; back--) {
    const Rowcache& row = Rowof(back);
    if (!row.valid) continue;
    char linebuffer[1024];
    Textbuilder line(linebuffer);
    Startlogline(line, row.step.eip, row.step.threadid);
    char commandbuffer[TEXTLEN];
    Textbuilder command(commandbuffer);
    Drawcommand(command, nullptr, nullptr, row, false);
    line.add(command.view());
    if (carried[0]) Appendtolog(line, carried);
    // A step's argument comment goes on the next line, unless it ends the argument tree.
    carried[0] = '\0';
    const auto* comment = reinterpret_cast<const uint8_t*>(row.comment);
    size_t marks = 0;
    bool closing = false;
    while (comment[marks] & kCommentglyphbit) {
      const char glyph = static_cast<char>(comment[marks] & ~kCommentglyphbit);
      closing = closing || glyph == GLYPH_END || glyph == GLYPH_SINGLE;
      marks++;
    }
    if (marks > 0 && !closing) Copytext(carried, row.comment + marks);
    char changebuffer[1024];
    Textbuilder changes(changebuffer);
    if (row.hasnewer) Appendregisterchanges(changes, row.step, row.newer, -1);
    Writelogline(file, line.view(), changes.view());
  }
  std::fputs("    End of gathered information, live log begins\n", file);
}

void Logtofile() {
  const int mode = Runtracesize() > 0 ? BROWSE_APPENDWRITETAB : BROWSE_APPENDTAB;
  if (!Browsefilename("Select run trace log file", gRuntracefilename, ".txt", mode)) return;
  if (!gAppendlog) {
    // An existing log is kept as the backup.
    std::string backup(gRuntracefilename);
    const size_t dot = backup.find_last_of('.');
    const size_t slash = backup.find_last_of("\\/");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) backup.resize(dot);
    backup += ".bak";
    DeleteFileA(backup.c_str());
    MoveFileA(gRuntracefilename, backup.c_str());
  }
  FILE* file = std::fopen(gRuntracefilename, gAppendlog ? "a+t" : "wt");
  if (!file) {
    Error("Unable to open file '%s'", gRuntracefilename);
    return;
  }
  if (gAppendlog) std::fputs("New session\n", file);
  if (gTabulatelog)
    std::fputs("Address\tThread\tCommand\tRegisters and comments\n", file);
  else
    std::fprintf(file, "%-60s; Registers and comments\n", "Address  Thread   Command");
  if (gFlushlog) Flushgathered(file);
  gRuntracefile = file;
}

void Closelogfile() {
  if (!gRuntracefile) return;
  Flushruntraceline();
  std::fputs("    Run trace closed\n\n", gRuntracefile);
  std::fclose(gRuntracefile);
  gRuntracefile = nullptr;
}

// The step older or newer than the selection at the marked address (any step without a mark).
void Stepmark(bool older) {
  const int back = older ? Findprevruntraceip(gRuntracemark, gRuntraceview.selectedback)
                         : Findnextruntraceip(gRuntracemark, gRuntraceview.selectedback);
  if (back < 0)
    Flash("Item not found");
  else
    Showruntracestep(back);
}

uint32_t Selectedaddress() {
  const Runtraceitem* step = Runtracestep(gRuntraceview.selectedback);
  return step ? step->eip : 0;
}

void Cleartrace() {
  Thread* thread = Findthread(Getcputhreadid());
  if (thread && thread->registersvalid)
    Startruntrace(&thread->registers);
  else
    Deleteruntrace();
  gRuntracemark = 0;
  Broadcast(TWM_REDRAW, 0, 0);
}

HMENU Highlightmenu() {
  static constexpr const char* kItems[REGISTERS_GENERAL] = {"E&AX", "E&CX", "E&DX", "E&BX",
                                                            "E&SP", "EB&P", "E&SI", "ED&I"};
  HMENU menu = CreatePopupMenu();
  for (int r = 0; r < REGISTERS_GENERAL; r++)
    AppendMenuA(menu, MF_STRING | (gHighlightedtraceregister == r ? MF_CHECKED : 0), kHighlightfirst + r, kItems[r]);
  if (gHighlightedtraceregister >= 0) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kHighlightnone, "&None");
  }
  return menu;
}

HMENU Buildmenu(HMENU& highlight) {
  HMENU menu = CreatePopupMenu();
  highlight = nullptr;
  const bool steps = Runtracesize() > 0;
  if (steps) AppendMenuA(menu, MF_STRING, kFollow, "&Follow in Disassembler\tEnter");
  AppendMenuA(menu, MF_STRING, kTogglecolumn, gShowregisters ? "&Show comments" : "&Show modified registers");
  if (steps) {
    highlight = Highlightmenu();
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(highlight), "&Highlight register");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    const uint32_t selected = Selectedaddress();
    if (selected && selected != gRuntracemark) AppendMenuA(menu, MF_STRING, kMarkselected, "Mark selected &address");
    AppendMenuA(menu, MF_STRING, kMarkaddress, "Mark address");
    if (gRuntracemark) {
      AppendMenuA(menu, MF_STRING, kUnmark, "&Unmark");
      AppendMenuA(menu, MF_STRING, kPrevious, "Go to &previous mark\tMinus");
      AppendMenuA(menu, MF_STRING, kNext, "Go to &next mark\tPlus");
    } else {
      AppendMenuA(menu, MF_STRING, kPrevious, "Go to &previous line\tMinus");
      AppendMenuA(menu, MF_STRING, kNext, "Go to &next line\tPlus");
    }
    if (const Module* module = Findmodule(selected); module && module->codesize)
      AppendMenuA(menu, MF_STRING, kProfilemodule, "Profile &module");
    AppendMenuA(menu, MF_STRING, kGlobalprofile, "&Global profile");
    AppendMenuA(menu, MF_STRING, kClear, "&Clear run trace");
  }
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  if (gRuntracefile)
    AppendMenuA(menu, MF_STRING, kCloselog, "C&lose log file");
  else
    AppendMenuA(menu, MF_STRING, kLogtofile, "&Log to file");
  return menu;
}

void Markaddress() {
  uint32_t address = 0;
  POINT point = Dialogpoint(gRuntracewindow, kAddress);
  if (Getexpressionxy("Enter address or expression to mark", &address, 0, NAMETYPE_HISTFOLLOW, Getcputhreadid(),
                      gRuntracewindow.font, point.x, point.y) == 0 &&
      address != 0)
    gRuntracemark = address;
}

bool Runcommand(UINT command) {
  switch (command) {
    case kFollow:
      if (Runtracesize() > 0) Setcpu(0, static_cast<uint32_t>(gRuntraceview.selectedback), 0, 0, kBackstepmode);
      return true;
    case kTogglecolumn: Setruntracecolumn(!gShowregisters); return true;
    case kHighlightnone: gHighlightedtraceregister = -1; return true;
    case kMarkselected: gRuntracemark = Selectedaddress(); return true;
    case kMarkaddress: Markaddress(); return true;
    case kUnmark: gRuntracemark = 0; return true;
    case kPrevious: Stepmark(true); return true;
    case kNext: Stepmark(false); return true;
    case kProfilemodule:
      if (const Module* module = Findmodule(Selectedaddress())) Createprofilewindow(module->base, module->size);
      return true;
    case kGlobalprofile: Createprofilewindow(0, 0xFFFFFFFF); return true;
    case kClear: Cleartrace(); return true;
    case kLogtofile: Logtofile(); return true;
    case kCloselog: Closelogfile(); return true;
    default:
      if (command >= kHighlightfirst && command < kHighlightfirst + UINT{REGISTERS_GENERAL}) {
        gHighlightedtraceregister = static_cast<int>(command - kHighlightfirst);
        Setruntracecolumn(1);
        return true;
      }
      return Pluginmenucommand(ORIGIN_RUNTRACE, command, &gRuntraceview.selectedback) != 0;
  }
}

// The table's copy commands take the selection as a visible row.
void Syncselectedrow() { gRuntracewindow.rows.selectedrow = gRuntraceview.topback - gRuntraceview.selectedback; }

LRESULT Menu(HWND window) {
  Syncselectedrow();
  HMENU highlight = nullptr;
  HMENU menu = Buildmenu(highlight);
  // Destroying the menu destroys the highlight submenu with it.
  const UINT command = Tracklistmenu(gRuntracewindow, window, menu, ORIGIN_RUNTRACE, &gRuntraceview.selectedback);
  if (command == 0) return 0;
  const bool done = Runcommand(command);
  InvalidateRect(window, nullptr, FALSE);
  return done ? 1 : 0;
}

LRESULT Keydown(HWND window, UINT message, WPARAM key, LPARAM lparam) {
  int shift = 0, ctrl = 0;
  Getkeymodifiers(message, lparam, &shift, &ctrl);
  const int steps = Runtracesize();
  if (!ctrl && (key == VK_PRIOR || key == VK_NEXT)) {
    const int page = std::max(Visible() - 1, 1);
    Pageruntraceview(gRuntraceview, steps, Visible(), key == VK_PRIOR ? page : -page);
    Synchronisecpu();
    Repaintnow();
    return 1;
  }
  if (!ctrl && !shift && key == VK_RETURN) {
    if (steps > 0) Setcpu(0, static_cast<uint32_t>(gRuntraceview.selectedback), 0, 0, kBackstepmode);
    return 1;
  }
  if (Tablefunction(&gRuntracewindow, window, message, key, lparam)) return 1;
  return Offerkeytoplugins(ORIGIN_RUNTRACE, message, key, lparam, &gRuntraceview.selectedback);
}

LRESULT Follow(HWND window, WPARAM wparam) {
  if (Runtracesize() == 0 || !Runtracestep(gRuntraceview.selectedback)) return 0;
  if (static_cast<int>(HIWORD(wparam)) == kBack) {
    const uint32_t address = Selectedaddress();
    gRuntracemark = gRuntracemark == address ? 0 : address;
    InvalidateRect(window, nullptr, FALSE);
  } else {
    Setcpu(0, static_cast<uint32_t>(gRuntraceview.selectedback), 0, 0, kBackstepmode);
  }
  return 1;
}

LRESULT Click(WPARAM wparam, LPARAM lparam, bool shifted) {
  const int back = gRuntraceview.topback - static_cast<int>(lparam);
  if (back < 0 || back >= Runtracesize()) return -1;
  if (shifted && back == gRuntraceview.selectedback) return 0;
  (void)wparam;
  gRuntraceview.selectedback = back;
  Synchronisecpu();
  return 1;
}

LRESULT CALLBACK Runtracewindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const int steps = Runtracesize();
  switch (message) {
    case WM_PAINT:
      Syncselectedrow();
      Painttable(window, &gRuntracewindow, Drawruntrace);
      return 0;
    case WM_KEYDOWN:
    case TWM_KEY: return Keydown(window, message, wparam, lparam);
    case WM_SYSKEYDOWN:
    case TWM_SYSKEY:
      if (Tablefunction(&gRuntracewindow, window, message, wparam, lparam)) return 1;
      return Offerkeytoplugins(ORIGIN_RUNTRACE, message, wparam, lparam, &gRuntraceview.selectedback);
    case WM_CHAR:
      if (wparam == '-' || wparam == '+') {
        Stepmark(wparam == '-');
        return 0;
      }
      break;
    case TWM_SCROLL:
    case TWM_ALTSCROLL:
      return Scrollruntraceview(gRuntraceview, steps, static_cast<int>(wparam), static_cast<int>(lparam), -1);
    case TWM_THUMB:
      return Scrollruntraceview(gRuntraceview, steps, static_cast<int>(wparam), 0, static_cast<int>(lparam));
    case TWM_MOVE: {
      const LRESULT thumb =
          Moveruntraceselection(gRuntraceview, steps, static_cast<int>(wparam), static_cast<int>(lparam));
      Synchronisecpu();
      return thumb;
    }
    case TWM_CLICK:
    case TWM_SHIFTCLICK: return Click(wparam, lparam, message == TWM_SHIFTCLICK);
    case TWM_HEADER:
      if (static_cast<int>(wparam) == kLast) Setruntracecolumn(!gShowregisters);
      return 0;
    case TWM_FOLLOW: return Follow(window, wparam);
    case TWM_MENU: return Menu(window);
    case TWM_CLOSING: gRestorewindows |= RESTORE_RUNTRACE; return 0;
    case TWM_REDRAW: InvalidateRect(window, nullptr, FALSE); return 0;
    default: break;
  }
  return Defaultlistproc(gRuntracewindow, window, message, wparam, lparam);
}

}  // namespace

void Showruntracestep(int back) {
  Scrollruntracewindow(back);
  if (gSynccpuruntrace) Setcpu(0, static_cast<uint32_t>(back), 0, 0, kSyncmode);
}

void Setruntracecolumn(int showregisters) {
  gShowregisters = showregisters != 0;
  gRuntracewindow.bar.title[kLast] = gShowregisters ? kRegisterstitle : kCommenttitle;
  if (gRuntracewindow.window) InvalidateRect(gRuntracewindow.window, nullptr, FALSE);
}

void Redrawruntracewindow() {
  if (gRuntracewindow.window) InvalidateRect(gRuntracewindow.window, nullptr, FALSE);
}

void Scrollruntracewindow(int back) {
  if (Showruntraceback(gRuntraceview, Runtracesize(), Visible(), back)) Repaintnow();
}

HWND Creatertracewindow() {
  const bool first = gRuntracewindow.bar.columns == 0;
  Setupbar(gRuntracewindow, kColumnspecs, kWindowmode);
  if (first) Setruntracecolumn(gShowregisters);
  return Openlistwindow(gRuntracewindow, "ARTRACE", "ICO_RTRACE", Runtracewindowproc, "Run trace", 15, 5);
}
