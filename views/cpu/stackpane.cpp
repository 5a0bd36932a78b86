// The stack pane: one dword a line from the thread's ESP, with its own keys, the stack lock, relative addressing,
// push and pop, and the menu of Follow commands. Drawing and the commands shared with every dump are the dump's.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "codec/commands/names.h"
#include "engine/listwindows/listwindow.h"
#include "engine/plugins/plugins.h"
#include "framework/schemes/schemes.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/dialogs.h"
#include "karveth/dump.h"
#include "karveth/infowindows.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/opening.h"
#include "karveth/patches.h"
#include "karveth/platform.h"
#include "karveth/plugin.h"
#include "karveth/run.h"
#include "karveth/runtrace.h"
#include "karveth/search.h"
#include "karveth/session.h"
#include "karveth/table.h"
#include "karveth/threads.h"
#include "views/cpu/cpu.h"
#include "views/cpu/panes.h"
#include "views/cpu/state.h"
#include "views/dump/copy.h"
#include "views/dump/dumpwindow.h"

namespace {

enum : uint32_t { DWORD_SIZE = 4 };

enum Stackcommand : UINT {
  STACKCMD_ABSOLUTE = 1,
  STACKCMD_RELSELECTION = 2,
  STACKCMD_RELESP = 3,
  STACKCMD_RELEBP = 4,
  STACKCMD_HIDEDUMP = 11,
  STACKCMD_ASCII = 12,
  STACKCMD_UNICODE = 13,
  STACKCMD_LOCK = 14,
  STACKCMD_COPY = 20,
  STACKCMD_MODIFY = 21,
  STACKCMD_EDIT = 22,
  STACKCMD_PUSH = 23,
  STACKCMD_POP = 24,
  STACKCMD_SEARCHADDRESS = 25,
  STACKCMD_SEARCHBINARY = 26,
  STACKCMD_GOTOESP = 31,
  STACKCMD_GOTOEBP = 32,
  STACKCMD_GOTOEXPRESSION = 33,
  STACKCMD_FOLLOWCODE = 41,
  STACKCMD_FOLLOWDUMP = 42,
  STACKCMD_FOLLOWSTACK = 43,
};

enum : int { SEARCH_BINARY = 1, SEARCH_ADDRESS = 3 };

Dumpdescriptor& Pane() { return gCpu.stack; }
uint32_t Blockend() { return Pane().base + Pane().size; }
bool Inblock(uint32_t address) { return Pane().size && address >= Pane().base && address < Blockend(); }
bool Isstackslot(uint32_t address) { return address % DWORD_SIZE == 0 && Inblock(address); }
uint32_t Down4(uint32_t value) { return value & ~(DWORD_SIZE - 1); }

int Pagesize() {
  const Tablewindow& table = Pane().table;
  RECT client{};
  if (table.window) GetClientRect(table.window, &client);
  const int bar = table.barshown == 1 ? gLineheight[Validfont(table.bar.font)] + 4 : 0;
  return std::max(1, static_cast<int>(client.bottom - bar) / gLineheight[Validfont(table.font)] - 1);
}

struct Dialogpoint {
  int x = 0, y = 0;
};

Dialogpoint Belowselection() {
  Dialogpoint point;
  Getdumpselectionxy(&Pane(), 3, &point.x, &point.y);
  return point;
}

// The registers of the pane's thread while they are valid.
Thread* Stackthread() {
  Thread* thread = Pane().threadid ? Findthread(Pane().threadid) : nullptr;
  return thread && thread->registersvalid ? thread : nullptr;
}

void Gotoexpression() {
  Dumpdescriptor& pane = Pane();
  if (pane.size == 0 || pane.threadid == 0) return;
  const Dialogpoint at = Belowselection();
  uint32_t address = 0;
  if (Getexpressionxy("Enter expression to follow in Stack", &address, 0, NAMETYPE_HISTSTACKFOLLOW, pane.threadid,
                      pane.table.font, at.x, at.y) != 0 ||
      address == 0) {
    return;
  }
  if (!Inblock(address)) {
    Flash("Address outside the stack");
    return;
  }
  Setcpu(0, 0, 0, address, CPUMODE_FOCUSSTACK);
}

void Followvalue() {
  uint32_t value = 0;
  if (Readmemory(&value, Pane().selstart, DWORD_SIZE, MEMMODE_USER | MEMMODE_SILENT) != DWORD_SIZE) return;
  if (value == 0 || !Findmemory(value)) return;
  if (Isincodesection(value)) Setcpu(0, value, 0, 0, CPUMODE_FOLLOWCODE);
  else if (Isstackslot(value)) Setcpu(0, 0, 0, value, CPUMODE_FOCUSSTACK);
}

// Moves the selection by a key; returns false for a key that is not a move.
bool Movekey(WPARAM key, bool ctrl) {
  Dumpdescriptor& pane = Pane();
  if (pane.size < DWORD_SIZE) return false;
  const uint32_t base = pane.base;
  const uint32_t end = Blockend();
  const uint32_t page = DWORD_SIZE * static_cast<uint32_t>(Pagesize());
  auto selectfrom = [&](uint32_t start) {
    pane.selstart = std::max(Down4(start), base);
    pane.selend = pane.selstart + DWORD_SIZE;
  };
  auto selectending = [&](uint32_t stop) {
    pane.selend = std::min(Down4(stop), end);
    pane.selstart = pane.selend - DWORD_SIZE;
  };
  if ((key == VK_HOME && !ctrl) || (key == VK_PRIOR && ctrl)) {
    pane.firstaddr = base;
    selectfrom(base);
  } else if ((key == VK_END && !ctrl) || (key == VK_NEXT && ctrl)) {
    selectending(end);
    if (pane.selstart >= page && pane.firstaddr < pane.selstart - page) pane.firstaddr = pane.selstart - page;
  } else if (ctrl) {
    return false;
  } else if (key == VK_UP) {
    selectfrom(pane.selstart > base + DWORD_SIZE ? pane.selstart - DWORD_SIZE : base);
  } else if (key == VK_DOWN) {
    selectending(pane.selstart + 2 * DWORD_SIZE);
  } else if (key == VK_PRIOR) {
    pane.firstaddr = pane.firstaddr > base + page ? std::max(Down4(pane.firstaddr - page), base) : base;
    selectfrom(pane.selstart > base + page ? pane.selstart - page : base);
  } else if (key == VK_NEXT) {
    pane.firstaddr = pane.firstaddr + page < end - DWORD_SIZE ? Down4(pane.firstaddr + page) : end - DWORD_SIZE;
    selectending(pane.selstart + page + DWORD_SIZE);
  } else {
    return false;
  }
  return true;
}

LRESULT Keydown(HWND window, UINT message, WPARAM key, LPARAM lparam) {
  Dumpdescriptor& pane = Pane();
  int shift = 0, ctrl = 0;
  Getkeymodifiers(message, lparam, &shift, &ctrl);
  if (Commonpanekey(pane.table.window, key, shift, ctrl)) return 1;
  const uint32_t firstbefore = pane.firstaddr, startbefore = pane.selstart, endbefore = pane.selend;
  if (!Movekey(key, ctrl)) {
    if (key == VK_RETURN && !ctrl) {
      Followvalue();
    } else if (key == 'G' && ctrl) {
      Gotoexpression();
    } else if (!Dumpwindowproc(window, message, key, lparam)) {
      if (!Callpluginshortcut(ORIGIN_CPUSTACK, ctrl, 0, shift, static_cast<int>(key), &pane)) return 0;
    }
  }
  const uint32_t page = DWORD_SIZE * static_cast<uint32_t>(Pagesize());
  if (pane.selstart < pane.firstaddr) pane.firstaddr = pane.selstart;
  if (pane.selstart > pane.firstaddr + page) pane.firstaddr = pane.selstart - page;
  if (pane.firstaddr != firstbefore || pane.selstart != startbefore || pane.selend != endbefore) {
    InvalidateRect(window, nullptr, FALSE);
  }
  return 1;
}

LRESULT Character(WPARAM character) {
  if (character == '*') {
    if (Thread* thread = Stackthread()) {
      const uint32_t esp = thread->registers.general[4];
      if (Isstackslot(esp) && esp != Pane().selstart) Setcpu(0, 0, 0, esp, 0);
    }
  } else if (character == '+' || character == '-') {
    Stepruntrace(character == '+' ? 1 : -1);
  }
  return 0;
}

// Changes ESP of the pane's thread by a push or a pop, as a register edit does.
void Movestackpointer(Thread* thread, bool push, uint32_t value) {
  Registers& registers = thread->registers;
  if (!registers.userchanged) {
    thread->previous = registers;
    thread->previousvalid = 1;
    registers.userchanged = 1;
  }
  if (push) {
    registers.general[REG_ESP] -= DWORD_SIZE;
    Writememory(&value, registers.general[REG_ESP], DWORD_SIZE, MEMMODE_USER);
  } else {
    registers.general[REG_ESP] += DWORD_SIZE;
  }
  registers.changed = 1;
  if (!gCpu.stacklocked) Setcpu(0, 0, 0, registers.general[REG_ESP], CPUMODE_FOCUSSTACK);
  Broadcast(TWM_REDRAW, 0, 0);
}

void Setrelative(uint32_t base, const char* name) {
  Dumpdescriptor& pane = Pane();
  pane.relbase = base;
  std::memset(pane.relname, 0, sizeof pane.relname);
  std::memcpy(pane.relname, name, std::min(std::strlen(name), sizeof pane.relname));
}

std::string_view Relname() { return {Pane().relname, strnlen(Pane().relname, DUMP_RELNAMELEN)}; }

// What the menu of the selected stack slot depends on.
struct Stackfacts {
  uint32_t value = 0;  // the selected dword
  bool readable = false;
  Thread* thread = nullptr;
  bool live = false;  // the live registers, not a run-trace step
  bool selection = false;
  bool block = false;
  uint32_t kind = 0;  // the dump's DUMPTYPE_KINDMASK bits
  uint32_t esp = 0, ebp = 0;
};

Stackfacts Gatherstackfacts() {
  const Dumpdescriptor& pane = Pane();
  Stackfacts facts;
  facts.readable = Readmemory(&facts.value, pane.selstart, DWORD_SIZE, MEMMODE_USER | MEMMODE_SILENT) == DWORD_SIZE;
  facts.thread = Stackthread();
  facts.live = !Inbackstep();
  facts.selection = pane.selstart < pane.selend;
  facts.block = pane.size != 0;
  facts.kind = pane.dumptype & DUMPTYPE_KINDMASK;
  facts.esp = facts.thread ? facts.thread->registers.general[REG_ESP] : 0;
  facts.ebp = facts.thread ? facts.thread->registers.general[REG_EBP] : 0;
  return facts;
}

// The Address submenu: absolute addresses, or relative to the selection, ESP or EBP, whichever is not shown now.
HMENU Addressmenu(const Stackfacts& facts) {
  const Dumpdescriptor& pane = Pane();
  HMENU address = CreatePopupMenu();
  if (pane.relbase) AppendMenuA(address, MF_STRING, STACKCMD_ABSOLUTE, "&Absolute");
  if (facts.selection && !(pane.relbase == pane.selstart && Relname() == "$")) {
    AppendMenuA(address, MF_STRING, STACKCMD_RELSELECTION, "&Relative to selection");
  }
  const bool registers = facts.thread && facts.live;
  if (registers && !(pane.relbase && Relname() == "ESP"))
    AppendMenuA(address, MF_STRING, STACKCMD_RELESP, "Relative to E&SP");
  if (registers && !(pane.relbase && Relname() == "EBP"))
    AppendMenuA(address, MF_STRING, STACKCMD_RELEBP, "Relative to E&BP");
  return address;
}

// The dump's kinds, the lock, the slot's edits, pushing and popping, and the searches.
void Addstackitems(HMENU menu, const Stackfacts& facts) {
  if (facts.kind != DUMPTYPE_ADDRESS) AppendMenuA(menu, MF_STRING, STACKCMD_HIDEDUMP, "&Hide dump");
  if (facts.kind != DUMPTYPE_ADDRASCII) AppendMenuA(menu, MF_STRING, STACKCMD_ASCII, "Show &ASCII dump");
  if (facts.kind != DUMPTYPE_ADDRUNICODE) AppendMenuA(menu, MF_STRING, STACKCMD_UNICODE, "Show &UNICODE dump");
  if (facts.block) {
    AppendMenuA(menu, MF_STRING | (gCpu.stacklocked ? MF_CHECKED : 0), STACKCMD_LOCK,
                gCpu.stacklocked ? "Unloc&k stack" : "Loc&k stack");
  }
  if (facts.readable && facts.selection) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, STACKCMD_COPY, "Copy to clipboard\tCtrl+C");
    AppendMenuA(menu, MF_STRING, STACKCMD_MODIFY, "&Modify");
    AppendMenuA(menu, MF_STRING, STACKCMD_EDIT, "&Edit\tCtrl+E");
  }
  if (facts.block && facts.thread) {
    AppendMenuA(menu, MF_STRING, STACKCMD_PUSH, "Push DWORD");
    if (facts.esp < Blockend()) AppendMenuA(menu, MF_STRING, STACKCMD_POP, "Pop DWORD");
  }
  if (facts.block) {
    AppendMenuA(menu, MF_STRING, STACKCMD_SEARCHADDRESS, "Search for address");
    AppendMenuA(menu, MF_STRING, STACKCMD_SEARCHBINARY, "Search for binary string\tCtrl+B");
  }
}

// Going to ESP, EBP or an expression, and following the selected dword where it points.
void Addgotoitems(HMENU menu, const Stackfacts& facts) {
  const Dumpdescriptor& pane = Pane();
  const Thread* thread = facts.thread;
  if (thread) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  const bool registers = thread && facts.live;
  if (registers && Isstackslot(facts.esp) && facts.esp != pane.selstart)
    AppendMenuA(menu, MF_STRING, STACKCMD_GOTOESP, "Go to ESP\t*");
  if (registers && Isstackslot(facts.ebp) && facts.ebp != pane.selstart)
    AppendMenuA(menu, MF_STRING, STACKCMD_GOTOEBP, "Go to EBP");
  if (facts.block && pane.threadid) AppendMenuA(menu, MF_STRING, STACKCMD_GOTOEXPRESSION, "&Go to expression\tCtrl+G");
  const bool inmemory = facts.readable && facts.value != 0 && Findmemory(facts.value);
  const bool code = inmemory && Isincodesection(facts.value);
  if (code) AppendMenuA(menu, MF_STRING, STACKCMD_FOLLOWCODE, "&Follow in Disassembler\tEnter");
  if (inmemory) AppendMenuA(menu, MF_STRING, STACKCMD_FOLLOWDUMP, "Follow in &Dump");
  if (inmemory && Isstackslot(facts.value)) {
    AppendMenuA(menu, MF_STRING, STACKCMD_FOLLOWSTACK, code ? "Follow in &Stack" : "Follow in &Stack\tEnter");
  }
}

// Edits the selected slots in the binary string editor, as ASCII or UNICODE when the dump shows them so.
void Editstackslots(const Stackfacts& facts, const Dialogpoint& at) {
  Dumpdescriptor& pane = Pane();
  Binarystring string{};
  const uint32_t length = std::min<uint32_t>(pane.selend - pane.selstart, sizeof string.data);
  if (Readmemory(string.data, pane.selstart, length, MEMMODE_USER) != length) return;
  string.length = static_cast<int32_t>(length);
  std::memset(string.mask, BINARYMASK_HIGH | BINARYMASK_LOW, length);
  const int mode = facts.kind == DUMPTYPE_ADDRASCII     ? HEXSTRING_ASCII
                   : facts.kind == DUMPTYPE_ADDRUNICODE ? HEXSTRING_UNICODE
                                                        : 0;
  char title[TEXTLEN];
  std::snprintf(title, sizeof title, "Edit stack at %08X", pane.selstart);
  if (Gethexstringxy(title, &string, mode, pane.table.font, 0, at.x, at.y) == 0) {
    Writememory(string.data, pane.selstart, static_cast<uint32_t>(string.length), MEMMODE_USER);
  }
}

// Carries out a command of the menu. False when nothing changed that the pane shows.
bool Runstackcommand(HWND window, UINT command, Stackfacts facts) {
  Dumpdescriptor& pane = Pane();
  const Dialogpoint at = Belowselection();
  char title[TEXTLEN];
  switch (command) {
    case 0: return false;
    case STACKCMD_ABSOLUTE: pane.relbase = 0; break;
    case STACKCMD_RELSELECTION: Setrelative(pane.selstart, "$"); break;
    case STACKCMD_RELESP: Setrelative(facts.esp, "ESP"); break;
    case STACKCMD_RELEBP: Setrelative(facts.ebp, "EBP"); break;
    case STACKCMD_HIDEDUMP: Setdumptype(&pane, DUMP_ADDRESS); break;
    case STACKCMD_ASCII: Setdumptype(&pane, DUMP_ADDRASCII); break;
    case STACKCMD_UNICODE: Setdumptype(&pane, DUMP_ADDRUNICODE); break;
    case STACKCMD_LOCK: Lockcpustack(!gCpu.stacklocked); break;
    case STACKCMD_COPY: Copydumpselection(window, &pane, pane.selstart, pane.selend); break;
    case STACKCMD_MODIFY:
      std::snprintf(title, sizeof title, "Modify stack at %08X", pane.selstart);
      if (Getlongxy(title, &facts.value, 4, 0, 0, at.x, at.y) == 0) {
        Writememory(&facts.value, pane.selstart, 4, MEMMODE_USER);
      }
      break;
    case STACKCMD_EDIT: Editstackslots(facts, at); break;
    case STACKCMD_PUSH: {
      if (!facts.thread) break;
      uint32_t pushed = 0;
      Readmemory(&pushed, facts.esp - DWORD_SIZE, DWORD_SIZE, MEMMODE_USER | MEMMODE_SILENT);
      if (Getlongxy("Enter value to push", &pushed, 4, 0, 0, at.x, at.y) == 0) {
        Movestackpointer(facts.thread, true, pushed);
      }
      break;
    }
    case STACKCMD_POP:
      if (facts.thread) Movestackpointer(facts.thread, false, 0);
      break;
    case STACKCMD_SEARCHADDRESS: Searchdump(&pane, SEARCH_ADDRESS, 0); return false;
    case STACKCMD_SEARCHBINARY: Searchdump(&pane, SEARCH_BINARY, 0); return false;
    case STACKCMD_GOTOESP: Setcpu(0, 0, 0, facts.esp, 0); break;
    case STACKCMD_GOTOEBP: Setcpu(0, 0, 0, facts.ebp, 0); break;
    case STACKCMD_GOTOEXPRESSION: Gotoexpression(); break;
    case STACKCMD_FOLLOWCODE: Setcpu(0, facts.value, 0, 0, CPUMODE_FOLLOWCODE); break;
    case STACKCMD_FOLLOWDUMP: Setcpu(0, 0, facts.value, 0, CPUMODE_FOLLOWDUMP); break;
    case STACKCMD_FOLLOWSTACK: Setcpu(0, 0, 0, facts.value, CPUMODE_FOCUSSTACK); break;
    default:
      if (command >= TABLEMENU_FONTALL && command <= TABLEMENU_LAST) Setcpuappearance(static_cast<int>(command));
      else if (!Pluginmenucommand(ORIGIN_CPUSTACK, command, &pane))
        return false;
      break;
  }
  return true;
}

LRESULT Contextmenu(HWND window) {
  Dumpdescriptor& pane = Pane();
  const Stackfacts facts = Gatherstackfacts();
  HMENU menu = CreatePopupMenu();
  HMENU address = Addressmenu(facts);
  const bool attached = GetMenuItemCount(address) > 0;
  if (attached) AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(address), "Address");
  Addstackitems(menu, facts);
  Addgotoitems(menu, facts);
  // Destroying the menu destroys the Address submenu with it when it was attached.
  const UINT command = Tracklistmenu(pane.table, window, menu, ORIGIN_CPUSTACK, &pane);
  if (!attached) DestroyMenu(address);
  if (Runstackcommand(window, command, facts)) InvalidateRect(window, nullptr, FALSE);
  return 0;
}

}  // namespace

LRESULT CALLBACK Cpustackproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Dumpdescriptor& pane = Pane();
  if (LRESULT reply = 0; Commonpanemessage(pane, window, message, wparam, lparam, reply)) return reply;
  switch (message) {
    case WM_KEYDOWN:
    case TWM_KEY: return Keydown(window, message, wparam, lparam);
    case WM_CHAR: return Character(wparam);
    case WM_SYSKEYDOWN:
    case TWM_SYSKEY: {
      if (const LRESULT handled = Tablefunction(&pane.table, window, message, wparam, lparam)) return handled;
      int shift = 0, ctrl = 0;
      Getkeymodifiers(message, lparam, &shift, &ctrl);
      return Callpluginshortcut(ORIGIN_CPUSTACK, ctrl, 1, shift, static_cast<int>(wparam), &pane);
    }
    case TWM_MENU: return Contextmenu(window);
    default: break;
  }
  if (Isdumpnavigation(message)) return Dumpwindowproc(window, message, wparam, lparam);
  return DefWindowProcA(window, message, wparam, lparam);
}
