// The information pane: up to four lines on the command selected in the disassembler, and a menu that edits or
// follows what they name.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "codec/commands/fpustack.h"
#include "framework/schemes/schemes.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/debuginfo.h"
#include "karveth/dialogs.h"
#include "karveth/disasm.h"
#include "karveth/dump.h"
#include "karveth/infowindows.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/opening.h"
#include "karveth/patches.h"
#include "karveth/platform.h"
#include "karveth/run.h"
#include "karveth/runtrace.h"
#include "karveth/session.h"
#include "karveth/sources.h"
#include "karveth/table.h"
#include "karveth/threads.h"
#include "views/cpu/clipboard.h"
#include "views/cpu/cpu.h"
#include "views/cpu/infolines.h"
#include "views/cpu/panes.h"
#include "views/cpu/state.h"

namespace {

enum Infocommand : UINT {
  INFOCMD_COPY = 1,
  INFOCMD_SOURCE = 3,
  INFOCMD_ALLSOURCES = 4,
  INFOCMD_MODIFYDATA = 11,
  INFOCMD_MODIFYREGISTER = 12,
  INFOCMD_ADDRESSCODE = 13,
  INFOCMD_VALUECODE = 14,
  INFOCMD_ADDRESSDUMP = 15,
  INFOCMD_VALUEDUMP = 16,
  INFOCMD_GOTOSOURCE = 0xD080,  // + source index
};

Tablewindow& Pane() { return gCpu.info; }
Disasmresult& Result() { return gCpu.inforesult; }
bool gDecoded = false;  // the last paint could read the selected command

void Decodeselection() {
  const Dumpdescriptor& code = gCpu.disasm;
  Disasmresult& result = Result();
  uint32_t count = 0;
  uint8_t bytes[MEMORY_COMMANDSIZE];
  if (code.size && code.selstart >= code.base && code.selstart - code.base < code.size) {
    const uint32_t n = std::min<uint32_t>(MEMORY_COMMANDSIZE, code.base + code.size - code.selstart);
    count = Readmemory(bytes, code.selstart, n, MEMMODE_USER | MEMMODE_SILENT);
  }
  gDecoded = count > 0;
  if (!gDecoded) {
    for (auto& text : result.operandinfo) text[0] = '\0';
    Pane().rows.selectedrow = -1;
    return;
  }
  uint32_t left = 0;
  const uint8_t* decode = Finddecode(code.selstart, &left);
  if (left < count) decode = nullptr;
  if (Inbackstep()) {
    Disasm(bytes, count, code.selstart, decode, &result, DISASMMODE_RUNTRACE, static_cast<uint32_t>(code.runtraceback));
  } else {
    Disasm(bytes, count, code.selstart, decode, &result, DISASMMODE_REGISTERS, code.threadid);
  }
  Pane().rows.selectedrow = std::min(Pane().rows.selectedrow, INFO_LINES - 1);
}

int Linetext(int line, char* text) {
  const Disasmresult& result = Result();
  if (line == INFO_SOURCELINE) return Formatsourceline(result.address, text);
  const int slot = Infooperandslot(result, line);
  if (slot >= 0) return Copytext({text, TEXTLEN}, result.operandinfo[slot]);
  if (line == Infojumpline(result) && gDecoded) return Formatjumpsources(Findjumpsources(gCpu.disasm.selstart), text);
  return 0;
}

bool Infohasfocus() { return gCpu.focused && gCpu.focused == Pane().window; }

struct Point {
  int x, y;
};

Point Dialogpoint() {
  RECT r{};
  GetWindowRect(Pane().window, &r);
  const int row = std::max(Pane().rows.selectedrow, 0);
  const int font = Validfont(Pane().font);
  return {static_cast<int>((r.left + r.right) / 2), static_cast<int>(r.top) + row * gLineheight[font]};
}

constexpr const char* kReg8[8] = {"AL", "CL", "DL", "BL", "AH", "CH", "DH", "BH"};
constexpr const char* kReg16[8] = {"AX", "CX", "DX", "BX", "SP", "BP", "SI", "DI"};
constexpr const char* kReg32[8] = {"EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI"};
constexpr const char* kSegments[6] = {"ES", "CS", "SS", "DS", "FS", "GS"};

bool Isregisterkind(int kind) { return (kind & OPTYPE_REGISTER) != 0; }
bool Ismemorykind(int kind) {
  constexpr int kKinds[] = {1, 17, 2, 4, 5, 7, 8, 9, 13, 14};
  return std::find(std::begin(kKinds), std::end(kKinds), kind) != std::end(kKinds);
}

void Modifydata(int slot) {
  const Disasmresult& result = Result();
  const int kind = result.infotype[slot] & 0x3F;
  const uint32_t address = result.infoaddress[slot];
  const uint32_t size = static_cast<uint32_t>(result.infosize[slot]);
  uint8_t value[16] = {};
  if (size == 0 || size > sizeof value || Readmemory(value, address, size, MEMMODE_USER | MEMMODE_SILENT) != size) return;
  const Point at = Dialogpoint();
  char title[TEXTLEN];
  int ok = -1;
  if (kind == 1 || kind == 17 || kind == 2 || kind == 4) {
    std::snprintf(title, sizeof title, "Modify %s at %08X", kind == 4 ? "dword" : kind == 2 ? "word" : "byte", address);
    uint32_t number = 0;
    std::memcpy(&number, value, size);
    ok = Getlongxy(title, &number, static_cast<int>(size), 0, 0, at.x, at.y);
    std::memcpy(value, &number, size);
  } else if (kind == 5 || kind == 7 || kind == 9) {
    std::snprintf(title, sizeof title, "Modify float at %08X", address);
    ok = Getfloatxy(title, value, static_cast<int>(size), 0, 0, at.x, at.y);
  } else if (kind == 8) {
    std::snprintf(title, sizeof title, "Modify MMX data at %08X", address);
    ok = Getmmxxy(title, value, 0, at.x, at.y);
  } else if (kind == 13) {
    std::snprintf(title, sizeof title, "Modify 3DNow! data at %08X", address);
    ok = Get3dnowxy(title, value, 0, at.x, at.y);
  } else if (kind == 14) {
    std::snprintf(title, sizeof title, "Modify SSE data at %08X", address);
    ok = Getssexy(title, value, 0, at.x, at.y);
  }
  if (ok == 0) Writememory(value, address, size, MEMMODE_USER | MEMMODE_INVALIDATE);
}

void Modifyregister(int slot) {
  Thread* thread = Cputhread();
  if (!thread || !thread->registersvalid || Inbackstep()) return;
  const Disasmresult& result = Result();
  const int kind = result.infotype[slot] & 0x3F;
  const int index = static_cast<int>(result.infoaddress[slot] & 7);
  Registers edited = thread->registers;
  const Point at = Dialogpoint();
  char title[TEXTLEN];
  int ok = -1;
  switch (kind) {
    case OPTYPE_REG8: {
      std::snprintf(title, sizeof title, "Modify %s", kReg8[index]);
      const int shift = index >= 4 ? 8 : 0;
      uint32_t& reg = edited.general[index & 3];
      uint32_t value = (reg >> shift) & 0xFF;
      ok = Getlongxy(title, &value, 1, 0, 0, at.x, at.y);
      if (ok == 0) reg = (reg & ~(0xFFu << shift)) | ((value & 0xFF) << shift);
      break;
    }
    case OPTYPE_REG16: {
      std::snprintf(title, sizeof title, "Modify %s", kReg16[index]);
      uint32_t value = edited.general[index] & 0xFFFF;
      ok = Getlongxy(title, &value, 2, 0, 0, at.x, at.y);
      if (ok == 0) edited.general[index] = (edited.general[index] & 0xFFFF0000u) | (value & 0xFFFF);
      break;
    }
    case OPTYPE_REG32:
      std::snprintf(title, sizeof title, "Modify %s", kReg32[index]);
      ok = Getlongxy(title, &edited.general[index], 4, 0, 0, at.x, at.y);
      break;
    case OPTYPE_MMXREG:
    case OPTYPE_3DNOWREG: {
      std::snprintf(title, sizeof title, kind == OPTYPE_MMXREG ? "Modify MM%i" : "Modify MM%i as 3DNow!", index);
      ok = kind == OPTYPE_MMXREG ? Getmmxxy(title, edited.fpu[index].bytes, 0, at.x, at.y)
                                 : Get3dnowxy(title, edited.fpu[index].bytes, 0, at.x, at.y);
      if (ok == 0) edited.fpu[index].bytes[8] = edited.fpu[index].bytes[9] = 0xFF;
      break;
    }
    case OPTYPE_SSEREG:
      std::snprintf(title, sizeof title, "Modify XMM%i", index);
      ok = Getssexy(title, edited.xmm[index], 0, at.x, at.y);
      break;
    case OPTYPE_FPUREG: {
      std::snprintf(title, sizeof title, "Modify ST%i", index);
      const int physical = Physicalfpu(edited, index);
      ok = Getfloat10xy(title, &edited.fpu[physical], &edited.fputags[physical], 0, 0, at.x, at.y);
      break;
    }
    case OPTYPE_SEGREG: {
      if (index >= 6) return;
      std::snprintf(title, sizeof title, "Modify %s", kSegments[index]);
      uint32_t value = edited.selectors[index];
      ok = Getlongxy(title, &value, 2, 0, GETLONG_HEXONLY, at.x, at.y);
      if (ok == 0) edited.selectors[index] = value & SELECTOR_MASK;
      break;
    }
    default: return;
  }
  if (ok != 0) return;
  if (!edited.userchanged) {
    thread->previous = thread->registers;
    thread->previousvalid = 1;
  }
  edited.changed = edited.userchanged = 1;
  if (std::memcmp(edited.xmm, thread->registers.xmm, sizeof edited.xmm) != 0 || edited.mxcsr != thread->registers.mxcsr) {
    edited.ssemodified = 1;
  }
  thread->registers = edited;
  Broadcast(TWM_CPUCHANGED, 0, 0);
}

void Copypane(HWND window) {
  std::string text;
  for (int line = 0; line < INFO_LINES; ++line) {
    char buffer[TEXTLEN];
    const int length = Linetext(line, buffer);
    if (length > 0) text.append(buffer, static_cast<size_t>(length)).append("\r\n");
  }
  Copytexttoclipboard(window, text);
}

void Addsourceitems(HMENU menu, const Jumpsources& sources) {
  const size_t shown = std::min<size_t>(sources.references.size(), INFO_MAXSOURCES);
  for (size_t i = 0; i < shown; ++i) {
    char text[TEXTLEN];
    Formatsourceitem(sources, i, "jump", text);
    const std::string item = std::string("Go to ") + text;
    AppendMenuA(menu, MF_STRING, INFOCMD_GOTOSOURCE + i, item.c_str());
  }
  if (sources.references.size() > shown) AppendMenuA(menu, MF_STRING, INFOCMD_ALLSOURCES, "Show all jumps and local calls");
}

LRESULT Contextmenu(HWND window) {
  const Disasmresult& result = Result();
  const int line = Pane().rows.selectedrow;
  const int slot = Infooperandslot(result, line);
  const Jumpsources sources = gDecoded ? Findjumpsources(gCpu.disasm.selstart) : Jumpsources{};
  char relative[TEXTLEN];
  const bool hassource = Getlinefromaddress(result.address) != nullptr;
  const bool something = gCpu.disasm.size &&
                         (Infooperandcount(result) > 0 || !sources.references.empty() || hassource ||
                          Decoderelativeoffset(result.address, 0, relative, TEXTLEN) > 0);
  HMENU menu = nullptr;
  if (something) {
    menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, INFOCMD_COPY, "Copy pane to clipboard");
    if (line == INFO_SOURCELINE && hassource) AppendMenuA(menu, MF_STRING, INFOCMD_SOURCE, "Show source");
    if (line == Infojumpline(result) && !sources.references.empty()) Addsourceitems(menu, sources);
    if (slot >= 0) {
      const int kind = result.infotype[slot] & 0x3F;
      const uint32_t address = result.infoaddress[slot];
      const uint32_t value = result.infovalue[slot];
      const Memoryblock* block = Findmemory(address);
      const uint32_t size = static_cast<uint32_t>(result.infosize[slot]);
      uint8_t probe[16];
      const bool datareadable = Ismemorykind(kind) && block && size > 0 && size <= sizeof probe &&
                                address - block->base + size <= block->size &&
                                Readmemory(probe, address, size, MEMMODE_USER | MEMMODE_SILENT) == size;
      if (datareadable) AppendMenuA(menu, MF_STRING, INFOCMD_MODIFYDATA, "Modify data");
      if (Isregisterkind(kind) && !Inbackstep() && Cpuregisters()) {
        AppendMenuA(menu, MF_STRING, INFOCMD_MODIFYREGISTER, "Modify register");
      }
      const bool memory = Ismemorykind(kind);
      if (memory && Isincodesection(address)) AppendMenuA(menu, MF_STRING, INFOCMD_ADDRESSCODE, "Follow address in Disassembler");
      const bool dwordvalue = kind == OPTYPE_DWORD || kind == OPTYPE_REG32;
      if (dwordvalue && Isincodesection(value)) AppendMenuA(menu, MF_STRING, INFOCMD_VALUECODE, "Follow value in Disassembler");
      if (memory && block) AppendMenuA(menu, MF_STRING, INFOCMD_ADDRESSDUMP, "Follow address in Dump");
      if (dwordvalue && value != 0 && Findmemory(value)) AppendMenuA(menu, MF_STRING, INFOCMD_VALUEDUMP, "Follow value in Dump");
    }
  }
  const UINT command = static_cast<UINT>(Tablefunction(&Pane(), window, TWM_MENU, 0, reinterpret_cast<LPARAM>(menu)));
  if (menu) DestroyMenu(menu);
  switch (command) {
    case INFOCMD_COPY: Copypane(window); break;
    case INFOCMD_SOURCE: Showsourcefromaddress(result.address, 1); break;
    case INFOCMD_ALLSOURCES: {
      const Point at = Dialogpoint();
      const uint32_t chosen = Selectjumpsourcexy(gCpu.disasm.selstart, Pane().font, at.x, at.y);
      if (chosen) Setcpu(0, chosen, 0, 0, CPUMODE_PUSHCODEPLACE | CPUMODE_CENTRE);
      break;
    }
    case INFOCMD_MODIFYDATA: Modifydata(slot); break;
    case INFOCMD_MODIFYREGISTER: Modifyregister(slot); break;
    case INFOCMD_ADDRESSCODE: Setcpu(0, result.infoaddress[slot], 0, 0, CPUMODE_FOLLOWCODE); break;
    case INFOCMD_VALUECODE: Setcpu(0, result.infovalue[slot], 0, 0, CPUMODE_FOLLOWCODE); break;
    case INFOCMD_ADDRESSDUMP: Setcpu(0, 0, result.infoaddress[slot], 0, CPUMODE_FOLLOWDUMP); break;
    case INFOCMD_VALUEDUMP: Setcpu(0, 0, result.infovalue[slot], 0, CPUMODE_FOLLOWDUMP); break;
    default:
      if (command >= INFOCMD_GOTOSOURCE && command < UINT{INFOCMD_GOTOSOURCE} + INFO_MAXSOURCES) {
        Setcpu(0, sources.Source(command - INFOCMD_GOTOSOURCE), 0, 0, CPUMODE_FOLLOWCODE);
      } else if (command >= TABLEMENU_FONTALL && command <= TABLEMENU_LAST) {
        Setcpuappearance(static_cast<int>(command));
      }
      break;
  }
  return 0;
}

void Selectline(HWND window, int line) {
  Pane().rows.selectedrow = std::clamp(line, 0, INFO_LINES - 1);
  InvalidateRect(window, nullptr, FALSE);
}

}  // namespace

int Drawinfoline(char* text, char*, int* flags, void* item, int column) {
  const auto* table = static_cast<const Tablewindow*>(item);
  if (!table || column != 0) return 0;
  const int line = table->firstrow;
  char buffer[TEXTLEN];
  const int length = Linetext(line, buffer);
  std::memcpy(text, buffer, static_cast<size_t>(length));
  const bool selected = Infohasfocus() && line == table->rows.selectedrow;
  const bool codefocus = Infohasfocus() || (gCpu.focused && gCpu.focused == gCpu.disasm.table.window);
  if (selected) {
    *flags |= DRAWFLAG_SELECTED;
  } else if (std::string_view(buffer, static_cast<size_t>(length)).starts_with("ATTENTION")) {
    *flags |= DRAWFLAG_HILITE;
  } else if (!codefocus || line == INFO_SOURCELINE) {
    *flags |= DRAWFLAG_GREY;
  }
  if (Inbackstep()) {
    *flags &= ~DRAWFLAG_GREY;
    *flags ^= DRAWFLAG_SELECTED;
  }
  return length;
}

LRESULT CALLBACK Cpuinfoproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Tablewindow& pane = Pane();
  switch (message) {
    case WM_DESTROY: pane.window = nullptr; break;
    case WM_PAINT:
      Decodeselection();
      Painttable(window, &pane, Drawinfoline);
      return 0;
    case WM_WINDOWPOSCHANGED: return Tablefunction(&pane, window, message, wparam, lparam);
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN: Focuscpupane(window); break;
    case WM_KEYDOWN:
    case TWM_KEY: {
      int shift = 0, ctrl = 0;
      Getkeymodifiers(message, lparam, &shift, &ctrl);
      if (!Commonpanekey(pane.window, wparam, shift, ctrl)) Tablefunction(&pane, window, message, wparam, lparam);
      return 0;
    }
    case WM_CHAR:
      if (wparam == '+' || wparam == '-') Stepruntrace(wparam == '+' ? 1 : -1);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      Focuscpupane(window);
      Tablefunction(&pane, window, message, wparam, lparam);
      break;
    case WM_SYSKEYDOWN:
    case TWM_SYSKEY:
    case WM_TIMER:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case TWM_SCROLLBARS: Tablefunction(&pane, window, message, wparam, lparam); break;
    case TWM_SCROLL:
    case TWM_THUMB:
    case TWM_ALTSCROLL: return 0;
    case TWM_CLICK:
    case TWM_SHIFTCLICK: Selectline(window, static_cast<int>(lparam)); return 1;
    case TWM_MOVE:
      if (lparam == TWM_MOVEFIRST) Selectline(window, 0);
      else if (lparam == TWM_MOVELAST) Selectline(window, INFO_LINES - 1);
      else Selectline(window, std::max(pane.rows.selectedrow, 0) + static_cast<int>(lparam));
      return 0;
    case TWM_FOLLOW:
      if (pane.rows.selectedrow == INFO_SOURCELINE) Showsourcefromaddress(Result().address, 1);
      return 1;
    case TWM_MENU: return Contextmenu(window);
    default: break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}
