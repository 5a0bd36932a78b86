// The registers pane: draws the layout of regfields.h from the shown thread or run-trace step, and edits a copy of
// the thread's registers that it commits only after one of its own editing commands.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/float80.h"
#include "engine/listwindows/listwindow.h"
#include "engine/plugins/plugins.h"
#include "engine/settings/options.h"
#include "framework/schemes/schemes.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/dialogs.h"
#include "karveth/dump.h"
#include "karveth/infowindows.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/opening.h"
#include "karveth/patches.h"
#include "karveth/platform.h"
#include "karveth/plugin.h"
#include "karveth/run.h"
#include "karveth/runtrace.h"
#include "karveth/session.h"
#include "karveth/table.h"
#include "karveth/threads.h"
#include "views/cpu/clipboard.h"
#include "views/cpu/cpu.h"
#include "views/cpu/panes.h"
#include "views/cpu/regfields.h"
#include "views/cpu/state.h"

namespace {

enum : int {
  COPYLINE_BASE = 1024,  // column of Drawregisterline that asks for a layout line without a table
  DRAG_THRESHOLD = 7,    // pixels the pressed mouse moves before it pans
  PAN_LIMIT = 128,       // average character widths that the pane pans at most
  EXPONENT_MMX = 0xFFFF, // the exponent word that MMX writes leave in an FPU register
};

enum Regcommand : UINT {
  REGCMD_INCREMENT = 11,
  REGCMD_DECREMENT = 12,
  REGCMD_TOGGLE = 13,
  REGCMD_ZERO = 14,
  REGCMD_SETONE = 15,
  REGCMD_MODIFY = 16,
  REGCMD_ORIGIN = 17,
  REGCMD_TAGVALID = 21,  // .. 24: tags 0 .. 3
  REGCMD_COPYFIELD = 30,
  REGCMD_COPYALL = 31,
  REGCMD_PUSHFPU = 32,
  REGCMD_POPFPU = 33,
  REGCMD_FPUROUND = 41,      // .. 44: rounding 0, 0x400, 0x800, 0xC00
  REGCMD_FPUPRECISION = 45,  // .. 47: precision 0, 0x200, 0x300
  REGCMD_SSEROUND = 51,      // .. 54: rounding 0, 0x2000, 0x4000, 0x6000
  REGCMD_UNDO = 57,
  REGCMD_UNDOPUSHPOP = 58,
  REGCMD_FOLLOWCODE = 61,
  REGCMD_FOLLOWDUMP = 62,
  REGCMD_FOLLOWSTACK = 63,
  REGCMD_VIEW = 70,  // + Registerview
};

Registerpane& Pane() { return gCpu.regs; }

Registerscene Scene() {
  Registerpane& pane = Pane();
  Registerscene scene;
  scene.shown = pane.valid ? &pane.shown : nullptr;
  scene.previous = pane.valid ? &pane.previous : nullptr;
  scene.view = pane.view;
  scene.selected = pane.selected;
  scene.focused = gCpu.focused && gCpu.focused == pane.table.window;
  scene.backstep = Inbackstep();
  scene.threadexists = Cputhread() != nullptr;
  scene.decodesse = gDecodesse != 0;
  scene.lasterror = gEnablelasterror != 0;
  return scene;
}

// Takes the registers that the pane shows: the run-trace step's, or the thread's of this and the previous stop.
void Loadsource() {
  Registerpane& pane = Pane();
  if (Inbackstep()) {
    pane.shown = gCpu.backstep.step;
    pane.previous = gCpu.backstep.previous;
    pane.valid = 1;
    return;
  }
  Thread* thread = Cputhread();
  pane.valid = thread && thread->registersvalid;
  if (!pane.valid) return;
  pane.shown = thread->registers;
  pane.previous = thread->previousvalid ? thread->previous : thread->registers;
}

// ---- Editing --------------------------------------------------------------------------------------------------------

// Begins an editing command: the shown registers become the thread's. NULL without a thread or in a back step.
Thread* Beginedit(bool withprevious) {
  if (Inbackstep()) return nullptr;
  Thread* thread = Cputhread();
  if (!thread || !thread->registersvalid) return nullptr;
  Registerpane& pane = Pane();
  pane.shown = thread->registers;
  if (withprevious) pane.previous = thread->previousvalid ? thread->previous : thread->registers;
  pane.valid = 1;
  return thread;
}

bool Sameregisters(Registers left, Registers right) {
  left.selectedregister = right.selectedregister = 0;
  return std::memcmp(&left, &right, sizeof left) == 0;
}

// Writes the shown registers into the thread when the command changed them. Returns true when it did.
bool Commit(Thread* thread) {
  if (!thread) return false;
  Registerpane& pane = Pane();
  Registers& shown = pane.shown;
  const Registers& current = thread->registers;
  Keepfputop(shown, current);
  if (Sameregisters(shown, current)) return false;
  if (!shown.userchanged) {
    thread->previous = current;
    thread->previousvalid = 1;
  }
  shown.changed = 1;
  shown.userchanged = 1;
  if (std::memcmp(shown.xmm, current.xmm, sizeof shown.xmm) != 0 || shown.mxcsr != current.mxcsr) shown.ssemodified = 1;
  shown.selectedregister = current.selectedregister;
  thread->registers = shown;
  Broadcast(TWM_CPUCHANGED, 0, 0);
  return true;
}

struct Point {
  int x, y;
};

int Barheight() {
  const Tablewindow& table = Pane().table;
  return table.barshown == 1 ? gLineheight[Validfont(table.bar.font)] + 4 : 0;
}

Point Dialogpoint() {
  Registerpane& pane = Pane();
  RECT r{};
  GetWindowRect(pane.table.window, &r);
  const int top = static_cast<int>(r.top) + Barheight();
  const Registerfield* field = Findregisterfield(Scene(), pane.selected);
  if (!field) return {static_cast<int>(r.left), top};
  const int font = Validfont(pane.table.font);
  const int x = static_cast<int>(r.left) + field->endcolumn * gCharwidth[font] - pane.table.shift;
  const int y = top + (field->firstline - pane.topline) * gLineheight[font];
  return {std::clamp(x, static_cast<int>(r.left), static_cast<int>(r.right)),
          std::clamp(y, static_cast<int>(r.top), static_cast<int>(r.bottom))};
}

constexpr const char* kGeneralnames[8] = {"EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI"};
constexpr const char* kSegmentnames[6] = {"ES", "CS", "SS", "DS", "FS", "GS"};

// The class's entry dialog on the selected field; `typed` is the first character or 0.
void Modifyfield(Thread* thread, const Registerfield& field, int typed) {
  Registers& r = Pane().shown;
  const int index = field.code & FIELD_INDEXMASK;
  const Point at = Dialogpoint();
  char title[TEXTLEN];
  switch (field.code & FIELD_CLASSMASK) {
    case FIELD_GENERAL:
      std::snprintf(title, sizeof title, "Modify %s", kGeneralnames[index]);
      if (index < 4) Getregxy(title, &r.general[index], typed, at.x, at.y);
      else Getlongxy(title, &r.general[index], 4, typed, 0, at.x, at.y);
      break;
    case FIELD_SEGMENT: {
      std::snprintf(title, sizeof title, "Modify %s", kSegmentnames[index]);
      uint32_t selector = r.selectors[index];
      if (Getlongxy(title, &selector, 2, 0, GETLONG_HEXONLY, at.x, at.y) != 0) break;
      r.selectors[index] = selector & SELECTOR_MASK;
      LDT_ENTRY entry{};
      if (GetThreadSelectorEntry(thread->handle, selector, &entry)) {
        const auto& bits = entry.HighWord.Bits;
        r.segmentbases[index] = entry.BaseLow | (static_cast<uint32_t>(bits.BaseMid) << 16) |
                                (static_cast<uint32_t>(bits.BaseHi) << 24);
        uint32_t limit = entry.LimitLow | (static_cast<uint32_t>(bits.LimitHi) << 16);
        if (bits.Granularity) limit = limit * 4096 + 4095;
        r.segmentlimits[index] = limit;
        r.segment32[index] = bits.Default_Big ? 1 : 0;
      } else {
        r.segmentbases[index] = r.segmentlimits[index] = 0;
        r.segment32[index] = 1;
      }
      break;
    }
    case FIELD_EFLAGS: Getlongxy("Modify flags", &r.eflags, 4, 0, GETLONG_HEXONLY, at.x, at.y); break;
    case FIELD_FPU: {
      std::snprintf(title, sizeof title, "Modify ST%i", index);
      const int physical = Physicalfpu(r, index);
      Getfloat10xy(title, &r.fpu[physical], &r.fputags[physical], typed, 0, at.x, at.y);
      break;
    }
    case FIELD_FPUSTATUS: Getlongxy("Modify FPU status", &r.fpustatus, 2, 0, GETLONG_HEXONLY, at.x, at.y); break;
    case FIELD_FPUCONTROL: Getlongxy("Modify FPU control word", &r.fpucontrol, 2, 0, GETLONG_HEXONLY, at.x, at.y); break;
    case FIELD_MMX:
    case FIELD_3DNOW: {
      const bool mmx = (field.code & FIELD_CLASSMASK) == FIELD_MMX;
      std::snprintf(title, sizeof title, mmx ? "Modify MM%i" : "Modify MM%i as 3DNow!", index);
      uint8_t value[8];
      std::memcpy(value, r.fpu[index].bytes, 8);
      const int result = mmx ? Getmmxxy(title, value, 0, at.x, at.y) : Get3dnowxy(title, value, 0, at.x, at.y);
      if (result == 0) {
        std::memcpy(r.fpu[index].bytes, value, 8);
        r.fpu[index].bytes[8] = r.fpu[index].bytes[9] = 0xFF;
      }
      break;
    }
    case FIELD_SSE:
      std::snprintf(title, sizeof title, "Modify XMM%i", index);
      Getssexy(title, r.xmm[index], 0, at.x, at.y);
      break;
    case FIELD_MXCSR:
      if (r.ssevalid && Getlongxy("Modify MXCSR", &r.mxcsr, 4, 0, GETLONG_HEXONLY, at.x, at.y) == 0) r.ssemodified = 1;
      break;
    default: break;
  }
}

void Toggle(const Registerfield& field) {
  Registers& r = Pane().shown;
  const int fieldclass = field.code & FIELD_CLASSMASK;
  if (fieldclass == FIELD_FPUROUND) return;
  if ((fieldclass == FIELD_MXCSRBIT || fieldclass == FIELD_MXCSRROUND) && !r.ssevalid) return;
  uint32_t value = 0;
  Registerfieldvalue(field, r, &value);
  Setregisterfieldvalue(field, r, value ^ field.mask);
}

// Gives the field its value of the previous registers.
void Undofield(const Registerfield& field) {
  Registers& r = Pane().shown;
  const Registers& p = Pane().previous;
  const int index = field.code & FIELD_INDEXMASK;
  uint32_t value;
  if (Registerfieldvalue(field, p, &value)) {
    Setregisterfieldvalue(field, r, value);
    return;
  }
  switch (field.code & FIELD_CLASSMASK) {
    case FIELD_FPUTAG: r.fputags[Physicalfpu(r, index)] = p.fputags[Physicalfpu(r, index)]; break;
    case FIELD_FPU: r.fpu[Physicalfpu(r, index)] = p.fpu[Physicalfpu(r, index)]; break;
    case FIELD_MMX:
    case FIELD_3DNOW: r.fpu[index] = p.fpu[index]; break;
    case FIELD_SSE: std::memcpy(r.xmm[index], p.xmm[index], 16); break;
    default: break;
  }
}

bool Fielddiffers(const Registerfield& field) {
  const Registers& r = Pane().shown;
  const Registers& p = Pane().previous;
  const int index = field.code & FIELD_INDEXMASK;
  uint32_t value, previous;
  if (Registerfieldvalue(field, r, &value) && Registerfieldvalue(field, p, &previous)) return value != previous;
  switch (field.code & FIELD_CLASSMASK) {
    case FIELD_FPUTAG: return r.fputags[Physicalfpu(r, index)] != p.fputags[Physicalfpu(r, index)];
    case FIELD_FPU: return std::memcmp(&r.fpu[Physicalfpu(r, index)], &p.fpu[Physicalfpu(r, index)], 10) != 0;
    case FIELD_MMX:
    case FIELD_3DNOW: return std::memcmp(&r.fpu[index], &p.fpu[index], 10) != 0;
    case FIELD_SSE: return std::memcmp(r.xmm[index], p.xmm[index], 16) != 0;
    default: return false;
  }
}

// ---- Follow, keys and menu ------------------------------------------------------------------------------------------

int Changedthenrepaint(Thread* thread, HWND window, bool now) {
  if (Commit(thread)) {
    InvalidateRect(window, nullptr, FALSE);
    if (now) UpdateWindow(window);
  }
  return 0;
}

LRESULT Follow(HWND window, WPARAM wparam, LPARAM lparam) {
  Registerpane& pane = Pane();
  if (Inbackstep() || !Cputhread()) return 0;
  const int column = static_cast<int>(wparam & 0xFFFF);
  const int line = static_cast<int>(lparam) + pane.topline;
  const Registerfield* at = Registerfieldat(Scene(), column, line);
  if (!at) return 0;
  if (GetCapture() == window) ReleaseCapture();
  pane.pressed = pane.dragging = 0;
  Thread* thread = Beginedit(false);
  if (!thread) return 1;
  const Registerfield* field = Findregisterfield(Scene(), pane.selected);
  if (!field) field = at;
  if (field->mask) {
    Toggle(*field);
  } else if ((field->code & FIELD_CLASSMASK) == FIELD_EIP) {
    Setcpu(0, pane.shown.eip, 0, 0, CPUMODE_PUSHCODEPLACE | CPUMODE_CENTRE);
    return 1;
  } else if ((field->code & FIELD_CLASSMASK) == FIELD_SSE && !pane.shown.ssevalid) {
    return 1;  // values that were never read are edited only through the menu's Modify
  } else {
    Modifyfield(thread, *field, 0);
  }
  Changedthenrepaint(thread, window, false);
  return 1;
}

void Selectfield(HWND window, const Registerfield* field) {
  Registerpane& pane = Pane();
  pane.selected = field->code;
  pane.table.shift = 0;
  InvalidateRect(window, nullptr, FALSE);
}

void Storeselected(Thread* thread) {
  if (thread) thread->registers.selectedregister = Pane().selected;
}

LRESULT Keydown(HWND window, UINT message, WPARAM key, LPARAM lparam) {
  Registerpane& pane = Pane();
  int shift = 0, ctrl = 0;
  Getkeymodifiers(message, lparam, &shift, &ctrl);
  if (Commonpanekey(pane.table.window, key, shift, ctrl)) return 1;
  if (!ctrl && (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN)) {
    const Fieldmove move = key == VK_LEFT    ? FIELDMOVE_LEFT
                           : key == VK_RIGHT ? FIELDMOVE_RIGHT
                           : key == VK_UP    ? FIELDMOVE_UP
                                             : FIELDMOVE_DOWN;
    const Registerfield* field = Moveregisterfield(Scene(), move);
    if (!field) return 0;
    Selectfield(window, field);
    return 1;
  }
  if (key == VK_RETURN && !ctrl && !Inbackstep()) {
    if (const Registerfield* field = Findregisterfield(Scene(), pane.selected)) {
      SendMessageA(window, TWM_FOLLOW, field->firstcolumn, field->firstline - pane.topline);
    }
    return 0;
  }
  if (key == 'C' && ctrl) {
    Copyregisterfield(pane.selected);
    return 1;
  }
  if (const LRESULT handled = Tablefunction(&pane.table, window, message, key, lparam)) return handled;
  Thread* thread = Cputhread();
  if (!thread) return 0;
  Storeselected(thread);
  return Callpluginshortcut(ORIGIN_CPUREG, ctrl, 0, shift, static_cast<int>(key), &pane.shown);
}

LRESULT Character(HWND window, WPARAM character) {
  Registerpane& pane = Pane();
  if (Inbackstep()) return 0;
  const Registerfield* field = Findregisterfield(Scene(), pane.selected);
  Thread* thread = field ? Beginedit(false) : nullptr;
  if (!thread) return 0;
  const int c = static_cast<int>(character);
  const int fieldclass = field->code & FIELD_CLASSMASK;
  const bool hexdigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  Registers& r = pane.shown;
  if (fieldclass == FIELD_GENERAL && (c == '+' || c == '-')) {
    r.general[field->code & 7] += c == '+' ? 1 : -1;
  } else if (fieldclass == FIELD_GENERAL && hexdigit) {
    Modifyfield(thread, *field, c);
  } else if (fieldclass == FIELD_FPU && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) {
    Modifyfield(thread, *field, c);
  } else {
    return 0;
  }
  return Changedthenrepaint(thread, window, true);
}

LRESULT Syskey(HWND window, UINT message, WPARAM key, LPARAM lparam) {
  Registerpane& pane = Pane();
  if (Inbackstep()) return 0;
  Thread* thread = Beginedit(true);
  if (!thread) return 0;
  int shift = 0, ctrl = 0;
  Getkeymodifiers(message, lparam, &shift, &ctrl);
  if (key == VK_BACK && pane.shown.userchanged) {
    if (const Registerfield* field = Findregisterfield(Scene(), pane.selected)) Undofield(*field);
    Changedthenrepaint(thread, window, false);
    return 1;
  }
  if (const LRESULT handled = Tablefunction(&pane.table, window, message, key, lparam)) return handled;
  Storeselected(thread);
  return Callpluginshortcut(ORIGIN_CPUREG, ctrl, 1, shift, static_cast<int>(key), &thread->registers);
}

class Menubuilder {
 public:
  explicit Menubuilder(HMENU menu) : menu_(menu) {}
  void Item(bool shown, UINT id, const char* text, bool checked = false) {
    if (!shown) return;
    if (separator_ && count_ > 0) AppendMenuA(menu_, MF_SEPARATOR, 0, nullptr);
    separator_ = false;
    AppendMenuA(menu_, MF_STRING | (checked ? MF_CHECKED : 0), id, text);
    ++count_;
  }
  void Separator() { separator_ = true; }

 private:
  HMENU menu_;
  bool separator_ = false;
  int count_ = 0;
};

bool Inblock(uint32_t address) { return Findmemory(address) != nullptr; }

HMENU Buildmenu(const Registerfield* field) {
  const Registerpane& pane = Pane();
  const Registers& r = pane.shown;
  const bool live = !Inbackstep();
  const int fieldclass = field ? field->code & FIELD_CLASSMASK : 0;
  const int index = field ? field->code & FIELD_INDEXMASK : 0;
  uint32_t value = 0;
  if (field) Registerfieldvalue(*field, r, &value);
  HMENU menu = CreatePopupMenu();
  Menubuilder m(menu);
  m.Item(live && fieldclass == FIELD_GENERAL, REGCMD_INCREMENT, "&Increment\tPlus");
  m.Item(live && fieldclass == FIELD_GENERAL, REGCMD_DECREMENT, "&Decrement\tMinus");
  m.Item(live && field && field->mask && fieldclass != FIELD_FPUROUND, REGCMD_TOGGLE,
         value ? "&Reset\tEnter" : "&Set\tEnter");
  const bool zeroable = ((fieldclass == FIELD_GENERAL || fieldclass == FIELD_SEGMENT) && value != 0) ||
                        fieldclass == FIELD_FPU || fieldclass == FIELD_MMX || fieldclass == FIELD_3DNOW ||
                        fieldclass == FIELD_SSE;
  m.Item(live && zeroable, REGCMD_ZERO, "&Zero");
  m.Item(live && fieldclass == FIELD_GENERAL && value != 1, REGCMD_SETONE, "Set to &1");
  constexpr int kModifiable[] = {FIELD_GENERAL, FIELD_SEGMENT, FIELD_EFLAGS,    FIELD_FPU, FIELD_FPUSTATUS,
                                 FIELD_FPUCONTROL, FIELD_MMX,  FIELD_3DNOW,     FIELD_SSE};
  m.Item(live && std::find(std::begin(kModifiable), std::end(kModifiable), fieldclass) != std::end(kModifiable),
         REGCMD_MODIFY, "&Modify\tEnter");
  const bool origin = live && fieldclass == FIELD_EIP && Inblock(r.eip) && r.eip != gCpu.disasm.selstart;
  m.Item(origin, REGCMD_ORIGIN, "&Origin\tEnter");
  const int tag = r.fputags[Physicalfpu(r, index)];
  constexpr const char* kTagitems[4] = {"Mark as &valid", "Mark as &zero", "Mark as &bad", "Mark as &empty"};
  for (int t = 0; t < 4; ++t) m.Item(live && fieldclass == FIELD_FPUTAG && tag != t, REGCMD_TAGVALID + t, kTagitems[t]);
  m.Separator();
  m.Item(field != nullptr, REGCMD_COPYFIELD, "Copy selection to clipboard\tCtrl+C");
  m.Item(true, REGCMD_COPYALL, "Copy all registers to clipboard");
  m.Separator();
  const bool fpu = fieldclass == FIELD_FPUTAG || fieldclass == FIELD_FPU;
  m.Item(live && fpu, REGCMD_PUSHFPU, "Push FPU stack");
  m.Item(live && fpu, REGCMD_POPFPU, "Pop FPU stack");
  constexpr const char* kRounding[4] = {"Round to &nearest", "Round &down", "Round &up", "Round to &zero"};
  for (int i = 0; i < 4; ++i) {
    m.Item(live && fieldclass == FIELD_FPUROUND && (r.fpucontrol & 0xC00) != static_cast<uint32_t>(i) << 10,
           REGCMD_FPUROUND + i, kRounding[i]);
  }
  constexpr uint32_t kPrecisions[3] = {0, 0x200, 0x300};
  constexpr const char* kPrecisionitems[3] = {"&24-bit accuracy", "&53-bit accuracy", "&64-bit accuracy"};
  for (int i = 0; i < 3; ++i) {
    m.Item(live && fieldclass == FIELD_FPUROUND && (r.fpucontrol & 0x300) != kPrecisions[i], REGCMD_FPUPRECISION + i,
           kPrecisionitems[i]);
  }
  for (int i = 0; i < 4; ++i) {
    m.Item(live && fieldclass == FIELD_MXCSRROUND && (r.mxcsr & 0x6000) != static_cast<uint32_t>(i) << 13,
           REGCMD_SSEROUND + i, kRounding[i]);
  }
  m.Item(live && field && r.userchanged && Fielddiffers(*field), REGCMD_UNDO, "&Undo\tAlt+BkSp");
  m.Item(live && fieldclass == FIELD_FPU && r.userchanged && r.fputop != pane.previous.fputop, REGCMD_UNDOPUSHPOP,
         "Undo push/pop");
  if (fieldclass == FIELD_GENERAL) {
    m.Separator();
    const bool inmemory = Inblock(value);
    m.Item(inmemory && Isincodesection(value), REGCMD_FOLLOWCODE, "&Follow in Disassembler");
    m.Item(inmemory, REGCMD_FOLLOWDUMP, "Follow in Dum&p");
    const Dumpdescriptor& stack = gCpu.stack;
    const bool instack = stack.size && value % 4 == 0 && value >= stack.base && value - stack.base < stack.size;
    m.Item(inmemory && instack, REGCMD_FOLLOWSTACK, "Follow in Stack");
  }
  if ((field && fieldclass != FIELD_EIP) || origin) m.Separator();
  constexpr const char* kViews[4] = {"View FPU registers", "View MMX registers", "View 3DNow! registers",
                                     "View debug registers"};
  for (int view = REGVIEW_FPU; view <= REGVIEW_DEBUG; ++view) {
    m.Item(pane.view != view, REGCMD_VIEW + view, kViews[view - 1]);
  }
  return menu;
}

// Moves the selection into the view that is being switched to, as the same register where there is one.
void Switchview(int view) {
  Registerpane& pane = Pane();
  const int code = pane.selected;
  const int fieldclass = code & FIELD_CLASSMASK;
  const int index = code & 7;
  const bool registerfield = fieldclass == FIELD_FPUTAG || fieldclass == FIELD_FPU || fieldclass == FIELD_MMX ||
                             fieldclass == FIELD_3DNOW || fieldclass == FIELD_DEBUG;
  const bool fpuword = fieldclass == FIELD_FPUSTATUS || fieldclass == FIELD_FPUCONTROL;
  switch (view) {
    case REGVIEW_FPU:
      if (code == 0 || fieldclass == FIELD_MMX || fieldclass == FIELD_3DNOW || fieldclass == FIELD_DEBUG) {
        pane.selected = FIELD_FPU + index;
      }
      break;
    case REGVIEW_MMX:
      if (registerfield) pane.selected = FIELD_MMX + index;
      else if (fpuword) pane.selected = FIELD_MMX;
      break;
    case REGVIEW_3DNOW:
      if (registerfield) pane.selected = FIELD_3DNOW + index;
      else if (fpuword) pane.selected = FIELD_3DNOW;
      break;
    case REGVIEW_DEBUG: pane.selected = FIELD_DEBUG; break;
    default: return;
  }
  Setregisterview(view);
}

// Runs a menu command on the shown registers. Returns whether it was one of the pane's editing commands.
bool Runcommand(UINT command, Thread* thread, const Registerfield* field) {
  Registerpane& pane = Pane();
  Registers& r = pane.shown;
  const int index = field ? field->code & FIELD_INDEXMASK : 0;
  const int physical = Physicalfpu(r, index);
  const int fieldclass = field ? field->code & FIELD_CLASSMASK : 0;
  uint32_t value = 0;
  if (field) Registerfieldvalue(*field, r, &value);
  switch (command) {
    case REGCMD_COPYFIELD: Copyregisterfield(pane.selected); return false;
    case REGCMD_COPYALL: Copyallregisters(); return false;
    case REGCMD_FOLLOWCODE: Setcpu(0, value, 0, 0, CPUMODE_FOLLOWCODE); return false;
    case REGCMD_FOLLOWDUMP: Setcpu(0, 0, value, 0, CPUMODE_FOLLOWDUMP); return false;
    case REGCMD_FOLLOWSTACK: Setcpu(0, 0, 0, value, CPUMODE_FOCUSSTACK); return false;
    case REGCMD_ORIGIN: Setcpu(0, r.eip, 0, 0, CPUMODE_PUSHCODEPLACE | CPUMODE_CENTRE); return false;
    default: break;
  }
  if (command > REGCMD_VIEW && command <= UINT{REGCMD_VIEW} + REGVIEW_DEBUG) {
    Switchview(static_cast<int>(command - REGCMD_VIEW));
    return false;
  }
  if (!thread || !field) return false;
  switch (command) {
    case REGCMD_INCREMENT: r.general[index & 7] += 1; break;
    case REGCMD_DECREMENT: r.general[index & 7] -= 1; break;
    case REGCMD_TOGGLE: Toggle(*field); break;
    case REGCMD_SETONE: r.general[index & 7] = 1; break;
    case REGCMD_ZERO:
      if (fieldclass == FIELD_GENERAL || fieldclass == FIELD_SEGMENT) {
        Setregisterfieldvalue(*field, r, 0);
      } else if (fieldclass == FIELD_FPU) {
        r.fpu[physical] = {};
      } else if (fieldclass == FIELD_MMX || fieldclass == FIELD_3DNOW) {
        r.fpu[index] = {};
        r.fpu[index].bytes[8] = r.fpu[index].bytes[9] = 0xFF;
      } else if (fieldclass == FIELD_SSE) {
        std::memset(r.xmm[index], 0, 16);
      }
      break;
    case REGCMD_MODIFY: Modifyfield(thread, *field, 0); break;
    case REGCMD_PUSHFPU: r.fputop = (r.fputop + 7) & 7; break;
    case REGCMD_POPFPU: r.fputop = (r.fputop + 1) & 7; break;
    case REGCMD_UNDO: Undofield(*field); break;
    case REGCMD_UNDOPUSHPOP: r.fputop = pane.previous.fputop; break;
    default:
      if (command >= REGCMD_TAGVALID && command < REGCMD_TAGVALID + 4) {
        r.fputags[physical] = static_cast<uint8_t>(command - REGCMD_TAGVALID);
      } else if (command >= REGCMD_FPUROUND && command < REGCMD_FPUROUND + 4) {
        r.fpucontrol = (r.fpucontrol & ~0xC00u) | ((command - REGCMD_FPUROUND) << 10);
      } else if (command >= REGCMD_FPUPRECISION && command < REGCMD_FPUPRECISION + 3) {
        constexpr uint32_t kPrecisions[3] = {0, 0x200, 0x300};
        r.fpucontrol = (r.fpucontrol & ~0x300u) | kPrecisions[command - REGCMD_FPUPRECISION];
      } else if (command >= REGCMD_SSEROUND && command < REGCMD_SSEROUND + 4) {
        r.mxcsr = (r.mxcsr & ~0x6000u) | ((command - REGCMD_SSEROUND) << 13);
      } else {
        return false;
      }
      break;
  }
  return true;
}

LRESULT Contextmenu(HWND window) {
  Registerpane& pane = Pane();
  Thread* thread = Cputhread();
  if (!thread) {
    Tablefunction(&pane.table, window, TWM_MENU, 0, 0);
    return 0;
  }
  // The shown registers: the step's in a back step (so that copies and follows take the shown values), else the
  // thread's.
  Thread* editable = Beginedit(true);
  if (!editable) Loadsource();
  const Registerfield* field = Findregisterfield(Scene(), pane.selected);
  HMENU menu = Buildmenu(field);
  thread->registers.selectedregister = pane.selected;
  const UINT command = Tracklistmenu(pane.table, window, menu, ORIGIN_CPUREG, &thread->registers);
  if (command >= TABLEMENU_FONTALL && command <= TABLEMENU_LAST) {
    Setcpuappearance(static_cast<int>(command));
    return 0;
  }
  if (command >= PLUGIN_MENUBASE) {
    Pluginmenucommand(ORIGIN_CPUREG, command, &gCpu.disasm);
    InvalidateRect(window, nullptr, FALSE);
    return 0;
  }
  const bool edited = Runcommand(command, editable, field);
  if (edited) Commit(editable);
  if (command <= REGCMD_VIEW) InvalidateRect(window, nullptr, FALSE);
  return 0;
}

// ---- Scrolling and panning ------------------------------------------------------------------------------------------

int Visiblelines(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return std::max<int>(1, (client.bottom - Barheight()) / gLineheight[Validfont(Pane().table.font)]);
}

void Keepselectedvisible(HWND window) {
  Registerpane& pane = Pane();
  const Registerfield* field = Findregisterfield(Scene(), pane.selected);
  if (!field) return;
  RECT client{};
  GetClientRect(window, &client);
  const int width = gCharwidth[Validfont(pane.table.font)];
  if (field->endcolumn != FIELD_TOEND && field->endcolumn * width > pane.table.shift + client.right) {
    pane.table.shift = field->endcolumn * width - client.right;
  }
  if (field->firstcolumn * width < pane.table.shift) pane.table.shift = field->firstcolumn * width;
  const int lines = Visiblelines(window);
  if (field->endline >= pane.topline + lines) pane.topline = field->endline - lines;
  if (field->firstline < pane.topline) pane.topline = field->firstline;
}

void Scrollto(HWND window, int topline) {
  Registerpane& pane = Pane();
  const int clamped = std::clamp(topline, 0, Lastregistertopline(Scene()));
  if (clamped == pane.topline) return;
  pane.topline = clamped;
  InvalidateRect(window, nullptr, FALSE);
}

LRESULT Verticalscroll(HWND window, WPARAM wparam) {
  if (Pane().pressed) return 0;
  int step = 0;
  switch (LOWORD(wparam)) {
    case SB_LINEUP: step = -1; break;
    case SB_LINEDOWN: step = 1; break;
    case SB_PAGEUP: step = -8; break;
    case SB_PAGEDOWN: step = 8; break;
    default: return 0;
  }
  Scrollto(window, Pane().topline + step);
  return 0;
}

HCURSOR Sizecursor() {
  static HCURSOR cursor = LoadCursorA(GetModuleHandleA(nullptr), "CURS_SIZE");
  return cursor ? cursor : LoadCursorA(nullptr, IDC_SIZEALL);
}

LRESULT Buttondown(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Registerpane& pane = Pane();
  pane.originx = static_cast<short>(LOWORD(lparam));
  pane.originy = static_cast<short>(HIWORD(lparam));
  pane.dragging = 0;
  if (!(pane.table.barshown == 1 && pane.originy < Barheight())) {
    SetCapture(window);
    pane.pressed = 1;
  }
  Focuscpupane(window);
  return Tablefunction(&pane.table, window, message, wparam, lparam);
}

LRESULT Mousemove(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Registerpane& pane = Pane();
  if (!pane.pressed || GetCapture() != window) return Tablefunction(&pane.table, window, message, wparam, lparam);
  const int x = static_cast<short>(LOWORD(lparam));
  const int y = static_cast<short>(HIWORD(lparam));
  if (!pane.dragging) {
    if (std::abs(x - pane.originx) <= DRAG_THRESHOLD && std::abs(y - pane.originy) <= DRAG_THRESHOLD) return 0;
    pane.dragging = 1;
    pane.originx = x;
    pane.originy = y;
  }
  SetCursor(Sizecursor());
  pane.selected = 0;
  const int lineheight = gLineheight[Validfont(pane.table.font)];
  const int lines = (y - pane.originy) / lineheight;
  const int before = pane.topline;
  pane.topline = std::clamp(pane.topline - lines, 0, Lastregistertopline(Scene()));
  pane.originy += (before - pane.topline) * lineheight;
  const int limit = PAN_LIMIT * gCharwidth[Validfont(pane.table.font)];
  pane.table.shift = std::clamp(pane.table.shift - (x - pane.originx), 0, limit);
  pane.originx = x;
  InvalidateRect(window, nullptr, FALSE);
  return 0;
}

LRESULT Buttonup(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Registerpane& pane = Pane();
  if (pane.pressed && GetCapture() == window) ReleaseCapture();
  pane.pressed = 0;
  pane.dragging = 0;
  return Tablefunction(&pane.table, window, message, wparam, lparam);
}

constexpr const char* kViewtitles[5] = {
    "",
    "Registers (FPU)$                        <    <    <    <    <    <    <    <    <    <    <    <    <    <",
    "Registers (MMX)$                        <    <    <    <    <    <    <    <    <    <    <    <    <    <",
    "Registers (3DNow!)$                     <    <    <    <    <    <    <    <    <    <    <    <    <    <",
    "Debug registers$                        <    <    <    <    <    <    <    <    <    <    <    <    <    <",
};

}  // namespace

int Drawregisterline(char* text, char* mask, int* flags, void* item, int column) {
  int line;
  if (column >= COPYLINE_BASE) {
    line = column - COPYLINE_BASE;
  } else {
    const auto* table = static_cast<const Tablewindow*>(item);
    if (!table || column != 0) return 0;
    if (table->firstrow == 0) Loadsource();
    line = Pane().topline + table->firstrow;
  }
  if (!Pane().valid) return 0;
  return Formatregisterline(Scene(), line, text, mask, flags);
}

void Setregisterview(int view) {
  if (view < REGVIEW_FPU || view > REGVIEW_DEBUG) return;
  Registerpane& pane = Pane();
  pane.view = view;
  pane.table.bar.title[0] = const_cast<char*>(kViewtitles[view]);
  pane.table.shift = 0;
  pane.topline = std::min(pane.topline, Lastregistertopline(Scene()));
  Invalidate(pane.table.window);
}

int Copyregisterfield(int code) {
  Registerscene scene = Scene();
  // The copy takes what the pane shows: the run-trace step's registers in a back step.
  Registers source{};
  if (Inbackstep()) {
    source = gCpu.backstep.step;
  } else if (Registers* current = Cpuregisters()) {
    source = *current;
  } else {
    return -1;
  }
  scene.shown = &source;
  std::string text;
  if (!Registerfieldtext(scene, code, text)) return -1;
  return Copytexttoclipboard(Pane().table.window, text);
}

int Copyallregisters(void) {
  if (!Pane().valid) return -1;
  return Copytexttoclipboard(Pane().table.window, Registerlines(Scene()));
}

LRESULT CALLBACK Cpuregproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Registerpane& pane = Pane();
  switch (message) {
    case WM_DESTROY: pane.table.window = nullptr; break;
    case WM_PAINT:
      Keepselectedvisible(window);
      Painttable(window, &pane.table, Drawregisterline);
      return 0;
    case WM_WINDOWPOSCHANGED:
    case WM_TIMER:
    case WM_HSCROLL: return Tablefunction(&pane.table, window, message, wparam, lparam);
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN: Focuscpupane(window); break;
    case WM_KEYDOWN:
    case TWM_KEY: return Keydown(window, message, wparam, lparam);
    case WM_CHAR: return Character(window, wparam);
    case WM_SYSKEYDOWN:
    case TWM_SYSKEY: return Syskey(window, message, wparam, lparam);
    case WM_VSCROLL: return Verticalscroll(window, wparam);
    case WM_LBUTTONDOWN: return Buttondown(window, message, wparam, lparam);
    case WM_MOUSEMOVE: return Mousemove(window, message, wparam, lparam);
    case WM_LBUTTONUP: return Buttonup(window, message, wparam, lparam);
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      Focuscpupane(window);
      return Tablefunction(&pane.table, window, message, wparam, lparam);
    case TWM_MENU: return Contextmenu(window);
    case TWM_CLICK: {
      if (pane.dragging) return 1;
      const Registerfield* field =
          Registerfieldat(Scene(), static_cast<int>(wparam & 0xFFFF), static_cast<int>(lparam) + pane.topline);
      if (field) {
        pane.selected = field->code;
        InvalidateRect(window, nullptr, FALSE);
      }
      return 1;
    }
    case TWM_HEADER:
      Setregisterview(pane.view == REGVIEW_FPU ? REGVIEW_MMX : pane.view == REGVIEW_MMX ? REGVIEW_3DNOW : REGVIEW_FPU);
      return 0;
    case TWM_FOLLOW: return Follow(window, wparam, lparam);
    case TWM_SCROLLBARS:
    case TWM_SCROLL:
    case TWM_THUMB:
    case TWM_ALTSCROLL:
    case TWM_SHIFTCLICK:
    case TWM_MOVE: return 0;
    default: break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}
