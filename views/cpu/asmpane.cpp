// The disassembler pane: keys that move the selection command by command, follow a command, walk the history and
// the run trace; the rest of a dump's behaviour is the dump window procedure's.

#include <algorithm>
#include <cctype>

#include "engine/plugins/plugins.h"
#include "engine/settings/options.h"
#include "engine/settings/settings.h"
#include "framework/schemes/schemes.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/dialogs.h"
#include "karveth/disasm.h"
#include "karveth/dump.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/platform.h"
#include "karveth/plugin.h"
#include "karveth/search.h"
#include "karveth/sources.h"
#include "karveth/table.h"
#include "views/cpu/asmcommands.h"
#include "views/cpu/cpu.h"
#include "views/cpu/panes.h"
#include "views/cpu/state.h"
#include "views/dump/dumpwindow.h"
#include "views/search/searchstate.h"

namespace {

Dumpdescriptor& Pane() { return gCpu.disasm; }

bool Showsbackup() { return (Pane().dumptype & DUMPTYPE_BACKUP) != 0; }
uint32_t Blockend() { return Pane().base + Pane().size; }
bool Inblock(uint32_t address) { return address >= Pane().base && address < Blockend(); }
bool Hasselection() { return Pane().selstart < Pane().selend; }
bool Selectioninblock() { return Hasselection() && Inblock(Pane().selstart) && Pane().selend <= Blockend(); }

uint32_t Back(uint32_t address, int count) {
  return Disassembleback(nullptr, Pane().base, Pane().size, address, std::min(count, 127), 1);
}

uint32_t Forward(uint32_t address, int count) {
  uint32_t result = address;
  for (int done = 0; done < count;) {
    const int step = std::min(count - done, 127);
    result = Disassembleforward(nullptr, Pane().base, Pane().size, result, step, 1);
    done += step;
  }
  return result;
}

// Lines that fit below the bar, less one, at least one.
int Pagesize() {
  const Tablewindow& table = Pane().table;
  RECT client{};
  if (table.window) GetClientRect(table.window, &client);
  const int bar = table.barshown == 1 ? gLineheight[Validfont(table.bar.font)] + 4 : 0;
  return std::max(1, static_cast<int>(client.bottom - bar) / gLineheight[Validfont(table.font)] - 1);
}

// Forward by `count` commands, pulled back one command when it reaches the end of the block.
uint32_t Forwardclipped(uint32_t address, int count) {
  const uint32_t result = Forward(address, count);
  return result >= Blockend() ? Back(Blockend(), 1) : result;
}

void Moveselection(WPARAM key, bool shift) {
  Dumpdescriptor& pane = Pane();
  const int page = Pagesize();
  uint32_t next;
  const bool up = key == VK_UP || key == VK_PRIOR;
  if (key == VK_UP) {
    next = Back(pane.selanchor, 1);
  } else if (key == VK_PRIOR) {
    pane.firstaddr = Back(pane.firstaddr, page);
    next = Back(pane.selanchor, page);
  } else if (key == VK_DOWN) {
    next = Forwardclipped(pane.selanchor, 1);
  } else {
    pane.firstaddr = Forwardclipped(pane.firstaddr, page);
    next = Forwardclipped(pane.selanchor, page);
  }
  const uint32_t end = Forward(next, 1);
  if (!shift) {
    pane.selstart = next;
    pane.selend = end;
  } else if (up) {
    if (next < pane.selstart) pane.selstart = next;
    else pane.selend = end;
  } else if (end > pane.selend) {
    pane.selend = end;
  } else if (pane.selstart == pane.selanchor) {
    pane.selstart = next;
  }
  pane.selanchor = next;
}

void Selectfirst(bool shift) {
  Dumpdescriptor& pane = Pane();
  pane.selstart = pane.firstaddr = pane.selanchor = pane.base;
  if (!(shift && pane.selend > pane.base)) pane.selend = Forward(pane.base, 1);
}

void Selectlast(bool shift) {
  Dumpdescriptor& pane = Pane();
  const uint32_t last = Back(Blockend(), 1);
  if (!shift) {
    pane.selstart = last;
    pane.selend = Blockend();
  } else if (pane.selend < Blockend()) {
    pane.selend = Blockend();
  } else if (pane.selstart == pane.selanchor) {
    pane.selstart = last;
  }
  pane.selanchor = last;
}

// Enter: go where the selected command leads.
void Followcommand() {
  Dumpdescriptor& pane = Pane();
  Pushcpuhistory();
  uint8_t bytes[MEMORY_COMMANDSIZE];
  const uint32_t n = std::min<uint32_t>(MEMORY_COMMANDSIZE, Blockend() - pane.selstart);
  const uint32_t count = Readmemory(bytes, pane.selstart, n, MEMMODE_USER | MEMMODE_SILENT);
  if (count == 0) return;
  uint32_t left = 0;
  const uint8_t* decode = Finddecode(pane.selstart, &left);
  if (left < count) decode = nullptr;
  Disasmresult result;
  if (pane.runtraceback > 0) {
    Disasm(bytes, count, pane.selstart, decode, &result, DISASMMODE_RUNTRACE, static_cast<uint32_t>(pane.runtraceback));
  } else {
    Disasm(bytes, count, pane.selstart, decode, &result, DISASMMODE_REGISTERS, pane.threadid);
  }
  if (result.error != DISASMERROR_NONE) return;
  if (result.destination && Findmemory(result.destination)) {
    Setcpu(0, result.destination, 0, 0, CPUMODE_PUSHCODEPLACE | CPUMODE_CENTRE);
    return;
  }
  char comment[TEXTLEN] = {};
  if (Findname(pane.selstart, NAMETYPE_ANALYSERCOMMENT, comment) > 0 &&
      std::string_view(comment).starts_with("SE handler") && Findmemory(result.immediate)) {
    Setcpu(0, result.immediate, 0, 0, CPUMODE_PUSHCODEPLACE | CPUMODE_CENTRE);
  }
}

// Keeps the moving end in view and repaints what changed.
LRESULT Commontail(HWND window, uint32_t firstbefore, uint32_t startbefore, uint32_t endbefore) {
  Dumpdescriptor& pane = Pane();
  const int page = Pagesize();
  if (pane.selanchor < pane.firstaddr) {
    pane.firstaddr = pane.selanchor;
  } else if (pane.selanchor > Forward(pane.firstaddr, page)) {
    pane.firstaddr = Back(pane.selanchor, page);
  }
  if (pane.firstaddr != firstbefore || pane.selstart != startbefore || pane.selend != endbefore) {
    if (gSyncsource) Showsourcefromaddress(pane.selstart, -1);
    InvalidateRect(window, nullptr, FALSE);
  }
  if (pane.selstart != startbefore && gCpu.info.window) {
    InvalidateRect(gCpu.info.window, nullptr, FALSE);
    UpdateWindow(gCpu.info.window);
  }
  return 1;
}

LRESULT Keydown(HWND window, UINT message, WPARAM key, LPARAM lparam) {
  if (Showsbackup()) return Dumpwindowproc(window, message, key, lparam);
  Dumpdescriptor& pane = Pane();
  int shift = 0, ctrl = 0;
  Getkeymodifiers(message, lparam, &shift, &ctrl);
  if (Commonpanekey(pane.table.window, key, shift, ctrl)) return 1;
  if (pane.size == 0) return 0;
  const uint32_t firstbefore = pane.firstaddr, startbefore = pane.selstart, endbefore = pane.selend;
  if (!ctrl && (key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT)) {
    Moveselection(key, shift != 0);
  } else if ((key == VK_HOME && !ctrl) || (key == VK_PRIOR && ctrl)) {
    Selectfirst(shift != 0);
  } else if ((key == VK_END && !ctrl) || (key == VK_NEXT && ctrl)) {
    Selectlast(shift != 0);
  } else if (key == VK_RETURN && !ctrl) {
    Followcommand();
    return 1;
  } else if (ctrl && key == VK_MULTIPLY) {
    Neworigin();
  } else if (key == VK_BACK && !ctrl && Selectioninblock()) {
    Removeselectionanalysis();
  } else if (ctrl && (key == VK_SUBTRACT || key == VK_OEM_MINUS || key == VK_ADD || key == VK_OEM_PLUS) &&
             Selectioninblock()) {
    Gotoprocedure(key == VK_ADD || key == VK_OEM_PLUS);
    return 1;
  } else if (key == VK_F1 && ctrl && gApihelpfile[0] != '\0' && Hasselection() && Inblock(pane.selstart)) {
    Helponname(Gatherasmfacts(pane), true);
    return 1;
  } else if (key == VK_F2 && Hasselection() && Inblock(pane.selstart)) {
    Togglebreakpoint(shift);
  } else if (key == VK_F4 && !shift) {
    Runtoselection();
  } else if (key == VK_F4 && shift && Hasselection() && Inblock(pane.selstart)) {
    Conditionallogbreakpoint();
  } else if (key == VK_F5 && ctrl && Hasselection()) {
    Showsourcefromaddress(pane.selstart, 1);
    Pushcpuhistory();
    return 1;
  } else if (ctrl && !shift && key == 'A') {
    Analyseblockmodule(true);
    return 1;
  } else if (ctrl && key == 'B') {
    Searchdisassembler(SEARCHKIND_BINARY, 0);
  } else if (ctrl && key == 'E' && Selectioninblock()) {
    Editselectedbytes();
    return 1;
  } else if (ctrl && key == 'F') {
    Searchdisassembler(SEARCHKIND_COMMAND, 0);
  } else if (ctrl && key == 'G') {
    Runasmcommand(ASMCMD_EXPRESSION, Asmfacts{});
  } else if (ctrl && key == 'J') {
    Choosejumpsource();
  } else if (ctrl && key == 'K') {
    Showcalltree(Gatherasmfacts(pane));
  } else if (ctrl && key == 'L') {
    Searchdisassembler(SEARCHKIND_NEXT, 0);
  } else if (ctrl && key == 'N') {
    Namesofblock();
  } else if (ctrl && key == 'O') {
    Scanobjectsforblock(true);
  } else if (ctrl && key == 'R' && Hasselection() && Inblock(pane.selstart)) {
    Findcommandreferences(Gatherasmfacts(pane));
  } else if (ctrl && key == 'S') {
    Searchdisassembler(SEARCHKIND_SEQUENCE, 0);
  } else if (Dumpwindowproc(window, message, key, lparam)) {
    return 1;
  } else if (!Callpluginshortcut(ORIGIN_CPUASM, ctrl, 0, shift, static_cast<int>(key), &pane)) {
    return 0;
  }
  return Commontail(window, firstbefore, startbefore, endbefore);
}

LRESULT Syskey(HWND window, UINT message, WPARAM key, LPARAM lparam) {
  // Over the backup the Alt keys do nothing; F10 still opens the popup menu, the keyboard's way back to the data.
  if (Showsbackup()) return key == VK_F10 ? Tablefunction(&Pane().table, window, message, key, lparam) : 0;
  if (key == VK_F7 || key == VK_F8) {
    Walkreferences(key == VK_F7 ? -1 : 1);
    return 1;
  }
  if (key == VK_BACK) {
    Undoselection(true);
    return 1;
  }
  if (const LRESULT handled = Tablefunction(&Pane().table, window, message, key, lparam)) return handled;
  int shift = 0, ctrl = 0;
  Getkeymodifiers(message, lparam, &shift, &ctrl);
  return Callpluginshortcut(ORIGIN_CPUASM, ctrl, 1, shift, static_cast<int>(key), &Pane());
}

// A letter opens the dialog that "Letter key in Disassembler" names, or the one opened last by its own key.
int Letterkind() {
  constexpr int kLastopened = 3;
  return gLetterkey == kLastopened ? gLastletterkind : static_cast<int>(gLetterkey);
}

void Character(WPARAM character) {
  if (Showsbackup()) return;
  if (character == '*') {
    if (const Registers* registers = Cpuregisters()) {
      Setcpu(0, registers->eip, 0, 0, CPUMODE_PUSHCODEPLACE | CPUMODE_CENTRE);
    }
  } else if (character == '-' || character == '+') {
    const int direction = character == '+' ? 1 : -1;
    if (!Stepruntrace(direction)) Stepcpuhistory(direction);
  } else if (!Hasselection()) {
    return;
  } else if (character == ' ' || character == ':' || character == ';') {
    gLastletterkind = character == ' ' ? LETTERKIND_ASSEMBLE : character == ':' ? LETTERKIND_LABEL : LETTERKIND_COMMENT;
    Openletterdialog(gLastletterkind, 0);
  } else if (std::isalpha(static_cast<unsigned char>(character))) {
    Openletterdialog(Letterkind(), static_cast<int>(character));
  }
}

// A message that moves the selection through the dump window procedure; an open source window and the information
// pane follow the new selection.
LRESULT Throughdump(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const uint32_t before = Pane().selstart;
  const LRESULT result = Dumpwindowproc(window, message, wparam, lparam);
  if (Pane().selstart != before) {
    if (gSyncsource) Showsourcefromaddress(Pane().selstart, -1);
    Invalidate(gCpu.info.window);
  }
  return result;
}

LRESULT Followcolumn(HWND window, WPARAM wparam, LPARAM lparam) {
  Dumpdescriptor& pane = Pane();
  if (Showsbackup() || !Inblock(pane.selstart)) return 0;
  const int column = HIWORD(wparam);
  if (column == 0) return Dumpwindowproc(window, TWM_FOLLOW, wparam, lparam);
  if (column == 1) {
    int x = 0, y = 0, shift = 0;
    Getdumpselectionxy(&pane, 3, &x, &y);
    Getkeymodifiers(WM_KEYDOWN, 0, &shift, nullptr);
    Manualbreakpointxy(pane.selstart, VK_F2, shift, 0, pane.table.font, x, y);
  } else if (column == 2) {
    gLastletterkind = LETTERKIND_ASSEMBLE;
    Openletterdialog(LETTERKIND_ASSEMBLE, 0);
  } else {
    gLastletterkind = LETTERKIND_COMMENT;
    Openletterdialog(LETTERKIND_COMMENT, 0);
  }
  Invalidate(gCpu.info.window);
  return 1;
}

}  // namespace

LRESULT CALLBACK Cpuasmproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Dumpdescriptor& pane = Pane();
  if (LRESULT reply = 0; Commonpanemessage(pane, window, message, wparam, lparam, reply)) return reply;
  switch (message) {
    case WM_KEYDOWN:
    case TWM_KEY: return Keydown(window, message, wparam, lparam);
    case WM_SYSKEYDOWN:
    case TWM_SYSKEY: return Syskey(window, message, wparam, lparam);
    case WM_CHAR: Character(wparam); return 0;
    case TWM_MENU: return Trackasmmenu(window);
    case TWM_SCROLL:
    case TWM_THUMB:
    case TWM_ALTSCROLL:
    case TWM_CLICK:
    case TWM_SHIFTCLICK:
    case TWM_MOVE: return Throughdump(window, message, wparam, lparam);
    case TWM_HEADER: return Dumpwindowproc(window, message, wparam, lparam);
    case TWM_FOLLOW: return Followcolumn(window, wparam, lparam);
    default: break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}
