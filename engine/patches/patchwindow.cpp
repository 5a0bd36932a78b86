// The Patches window: each patch with its state against memory, to apply, restore, follow and delete.
#include <algorithm>
#include <array>
#include <optional>

#include "base/text.h"
#include "engine/listwindows/listwindow.h"
#include "engine/patches/compare.h"
#include "engine/plugins/plugins.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "engine/startup/startup.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/disasm.h"
#include "karveth/dump.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/patches.h"
#include "karveth/plugin.h"
#include "karveth/session.h"

namespace {

constexpr uint32_t kWindowmode = TABLEMODE_COPYMENU | TABLEMODE_APPEARANCE | TABLEMODE_PLACEMENT | TABLEMODE_TOPMOST;
constexpr int kSymbolmode = 0x2C;
constexpr int kAddresswidth = 9;
constexpr uint32_t kHighmemory = 0x80000000;
constexpr int kShowmode = CPUMODE_CENTRE | CPUMODE_FOCUSCODE | CPUMODE_STAYINACTIVE;

enum Column { kAddress, kSize, kState, kOld, kNew, kComment, kColumns };
constexpr Columnspec kColumnspecs[kColumns] = {
    {"Address", 9, COLUMNMODE_FLAT}, {"Size", 5, COLUMNMODE_FLAT}, {"State", 8, COLUMNMODE_FLAT},
    {"Old", 32, COLUMNMODE_FLAT},    {"New", 32, COLUMNMODE_FLAT}, {"Comment", 256, COLUMNMODE_FLAT},
};

enum Command : UINT {
  kActualize = 1,
  kFollow = 2,
  kPrevious = 3,
  kNext = 4,
  kApply = 11,
  kRestore = 12,
  kDelete = 13,
  kDeletemodule = 14,
  kTogglebreak = 31,
  kConditionalbreak = 32,
  kLogbreak = 33,
};

Patchstate Stateof(const Patchitem& patch) {
  if (!Findmemory(patch.address)) return PATCHSTATE_UNKNOWN;
  std::array<uint8_t, PATCH_MAXSIZE> memory{};
  const uint32_t size = std::min<uint32_t>(patch.size, PATCH_MAXSIZE);
  if (Readmemory(memory.data(), patch.address, size, MEMMODE_USER | MEMMODE_SILENT) != size)
    return Patchstateof(patch, std::nullopt);
  return Patchstateof(patch, std::span<const uint8_t>(memory.data(), size));
}

int Drawaddress(std::span<char> text, char* mask, int* flags, const Patchitem& patch) {
  Textbuilder out(text);
  char symbol[TEXTLEN];
  const int mode = kSymbolmode | (gLabelwithmodule ? 0 : ADDRMODE_NOMODULE);
  const int labellength = Decodeaddress(patch.address, 0, mode, symbol, TEXTLEN, nullptr);
  if (labellength > 0) out.add(symbol).add(' ').padto(kAddresswidth);
  out.hex(patch.address, 8);
  if (labellength > 0 && gHighlightsymboliclabels && mask) {
    std::fill(mask, mask + out.length(), 0);
    std::fill(mask, mask + labellength, CHARATTR_HILITE);
    *flags |= DRAWFLAG_MASK;
  }
  if ((Getactivebreakpoint(patch.address) & BPTYPE_ACTIVE) != 0) {
    *flags |= DRAWFLAG_HILITEBK;
    char name[TEXTLEN];
    if (Findname(patch.address, NAMETYPE_BPCONDITION, name) || Findname(patch.address, NAMETYPE_BPLOG, name) ||
        Findname(patch.address, NAMETYPE_BPCOMMANDS, name))
      *flags |= DRAWFLAG_SELECTED;
  }
  return out.length();
}

int Drawbytes(std::span<char> text, const Patchitem& patch, const uint8_t* bytes) {
  static Disasmresult result;
  const Module* module = Findmodule(patch.address);
  const uint8_t* decode = nullptr;
  if (module && module->analysismap && patch.address >= module->codebase &&
      patch.address + patch.size <= module->codebase + module->codesize)
    decode = module->analysismap + (patch.address - module->codebase);
  Textbuilder out(text);
  for (uint32_t offset = 0; offset < patch.size && out.room() > 0;) {
    const uint32_t taken =
        Disasm(bytes + offset, patch.size - offset, patch.address + offset, decode ? decode + offset : nullptr,
               &result, DISASMMODE_COMMENTS, 0);
    if (offset > 0) out.add("; ");
    out.add(result.text);
    offset += taken ? taken : 1;
  }
  return out.length();
}

int Drawcomment(char* text, uint32_t address) {
  if (int length = Findname(address, NAMETYPE_COMMENT, text)) return length;
  if (int length = Findname(address, NAMETYPE_LIBCOMMENT, text)) return length;
  return Decodename(address, NAMETYPE_ANALYSERCOMMENT, text);
}

int Drawpatch(char* textbuffer, char* mask, int* flags, void* item, int column) {
  if (!textbuffer || !item) return 0;
  const auto& patch = *static_cast<Patchitem*>(item);
  const std::span<char> text(textbuffer, TEXTLEN);
  switch (column) {
    case kAddress: return Drawaddress(text, mask, flags, patch);
    case kSize: return Formattext(text, "%3i.", static_cast<int>(patch.size));
    case kState: {
      const Patchstate state = Stateof(patch);
      if (state == PATCHSTATE_ACTIVE) *flags |= DRAWFLAG_HILITE;
      if (state == PATCHSTATE_CHANGED) *flags |= DRAWFLAG_GREY;
      return Copytext(text, Patchstatetext(state));
    }
    case kOld: return Drawbytes(text, patch, patch.oldbytes);
    case kNew: return Drawbytes(text, patch, patch.newbytes);
    case kComment: return Drawcomment(textbuffer, patch.address);
    default: return 0;
  }
}

Patchitem* Selectedpatch() { return static_cast<Patchitem*>(Selecteditem(gPatchwindow)); }

void Scanallmodules() {
  for (Module& module : Itemsof<Module>(gModules)) Scanpatches(&module);
}

void Selectrow(int row) {
  if (row >= 0 && row < gPatches.count) Selectandscroll(&gPatchwindow, row, SCROLLTO_NEAREST);
}

// Writes the new bytes of a removed patch or the old bytes of an active one.
void Applyorrestore(const Patchitem& patch, Patchstate state) {
  Setdisasm(patch.address, patch.size, kShowmode);
  Memoryblock* block = Findmemory(patch.address);
  if (block && !block->backup) {
    // Back the block up through the disassembler that shows it, so that later scans still see the change.
    Dumpdescriptor* pane = Getcpupane(CPUPANE_DISASM);
    if (pane && pane->base == block->base && pane->size == block->size) Dumpbackup(pane, DUMPBACKUP_CREATE);
  }
  const uint8_t* bytes = state == PATCHSTATE_REMOVED ? patch.newbytes : patch.oldbytes;
  Writememory(bytes, patch.address, patch.size, MEMMODE_USER | MEMMODE_INVALIDATE);
  Setdisasm(patch.address, patch.size, kShowmode | CPUMODE_PAINTNOW);
}

void Showpatch(const Patchitem& patch, int mode) {
  if (Findmemory(patch.address)) Setdisasm(patch.address, patch.size, mode);
}

void Step(int direction) {
  const int row = gPatches.selectedrow + direction;
  if (row < 0 || row >= gPatches.count) return;
  Selectrow(row);
  if (const Patchitem* patch = Selectedpatch()) Showpatch(*patch, kShowmode);
}

void Deletepatch(const Patchitem& patch, bool movedown) {
  const uint32_t address = patch.address;
  if (movedown) Selectrow(gPatches.selectedrow + 1);
  Deletesorteddata(&gPatches, address);
}

void Breakpointkey(const Patchitem& patch, int key, int shift) {
  const POINT point = Dialogpoint(gPatchwindow, kOld);
  Manualbreakpointxy(patch.address, key, shift, 0, gPatchwindow.font, point.x, point.y);
}

bool Breakpointsallowed(const Patchitem& patch) { return gPlatform == PLATFORM_NT || patch.address < kHighmemory; }

HMENU Buildmenu(const Patchitem* patch) {
  HMENU menu = CreatePopupMenu();
  if (gProcesshandle) AppendMenuA(menu, MF_STRING, kActualize, "Actualize");
  if (patch) {
    const bool inmemory = Findmemory(patch->address) != nullptr;
    const Patchstate state = Stateof(*patch);
    if (inmemory) AppendMenuA(menu, MF_STRING, kFollow, "Follow in Disassembler\tEnter");
    if (gPatches.selectedrow > 0) AppendMenuA(menu, MF_STRING, kPrevious, "Follow previous\tMinus");
    if (gPatches.selectedrow < gPatches.count - 1) AppendMenuA(menu, MF_STRING, kNext, "Follow next\tPlus");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    if (inmemory && state == PATCHSTATE_REMOVED) AppendMenuA(menu, MF_STRING, kApply, "Apply patch\tSpace");
    if (inmemory && state == PATCHSTATE_ACTIVE) AppendMenuA(menu, MF_STRING, kRestore, "Restore original code\tSpace");
    AppendMenuA(menu, MF_STRING, kDelete, "Delete record\tDel");
    if (const Module* module = Findmodule(patch->address)) {
      const Text item = Formatted("Delete all records in module %.*s", MODULE_SHORTNAMELEN, module->shortname);
      AppendMenuA(menu, MF_STRING, kDeletemodule, item.c_str());
    }
    if (Breakpointsallowed(*patch)) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuA(menu, MF_STRING, kTogglebreak, "&Toggle breakpoint\tF2");
      AppendMenuA(menu, MF_STRING, kConditionalbreak, "&Conditional breakpoint\tShift+F2");
      AppendMenuA(menu, MF_STRING, kLogbreak, "Conditional &log breakpoint\tShift+F4");
    }
  }
  return menu;
}

bool Runcommand(UINT command, Patchitem* patch) {
  if (command == kActualize) {
    Scanallmodules();
    return true;
  }
  if (!patch) return Pluginmenucommand(ORIGIN_PATCHES, command, nullptr) != 0;
  switch (command) {
    case kFollow: Showpatch(*patch, CPUMODE_PUSHCODEPLACE | CPUMODE_CENTRE | CPUMODE_FOCUSCODE); return true;
    case kPrevious: Step(-1); return true;
    case kNext: Step(1); return true;
    case kApply:
    case kRestore: {
      const Patchstate state = Stateof(*patch);
      if (state == PATCHSTATE_ACTIVE || state == PATCHSTATE_REMOVED) Applyorrestore(*patch, state);
      return true;
    }
    case kDelete: Deletepatch(*patch, false); return true;
    case kDeletemodule:
      if (const Module* module = Findmodule(patch->address))
        Deletesorteddatarange(&gPatches, module->base, module->base + module->size);
      return true;
    case kTogglebreak: Breakpointkey(*patch, VK_F2, 0); return true;
    case kConditionalbreak: Breakpointkey(*patch, VK_F2, 1); return true;
    case kLogbreak: Breakpointkey(*patch, VK_F4, 1); return true;
    default: return Pluginmenucommand(ORIGIN_PATCHES, command, patch) != 0;
  }
}

LRESULT Keydown(HWND window, UINT message, WPARAM key, LPARAM lparam) {
  int shift = 0, ctrl = 0;
  Getkeymodifiers(message, lparam, &shift, &ctrl);
  Patchitem* patch = Selectedpatch();
  const Patchstate state = patch ? Stateof(*patch) : PATCHSTATE_UNKNOWN;
  const bool breakkey = (key == VK_F2) || (key == VK_F4 && shift);
  bool handled = true;
  if (patch && !ctrl && breakkey && Findmemory(patch->address)) {
    Breakpointkey(*patch, static_cast<int>(key), shift);
  } else if (patch && !ctrl && !shift && key == VK_RETURN && state != PATCHSTATE_UNKNOWN) {
    Setdisasm(patch->address, patch->size, CPUMODE_PUSHCODEPLACE | CPUMODE_CENTRE | CPUMODE_FOCUSCODE);
  } else if (patch && !ctrl && key == VK_DELETE) {
    Deletepatch(*patch, true);
  } else if (patch && !ctrl && key == VK_SPACE && (state == PATCHSTATE_ACTIVE || state == PATCHSTATE_REMOVED)) {
    Applyorrestore(*patch, state);
    Selectrow(gPatches.selectedrow + 1);
  } else if (Tablefunction(&gPatchwindow, window, message, key, lparam)) {
    return 1;
  } else {
    handled = Offerkeytoplugins(ORIGIN_PATCHES, message, key, lparam, patch) != 0;
  }
  InvalidateRect(window, nullptr, FALSE);
  return handled;
}

LRESULT CALLBACK Patchwindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: Painttable(window, &gPatchwindow, Drawpatch); return 0;
    case WM_KEYDOWN:
    case TWM_KEY: return Keydown(window, message, wparam, lparam);
    case WM_SYSKEYDOWN:
    case TWM_SYSKEY:
      if (Tablefunction(&gPatchwindow, window, message, wparam, lparam)) return 1;
      return Offerkeytoplugins(ORIGIN_PATCHES, message, wparam, lparam, Selectedpatch());
    case WM_CHAR:
      if (wparam == '-' || wparam == '+') {
        Step(wparam == '-' ? -1 : 1);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
      }
      break;
    case TWM_MENU: {
      Patchitem* patch = Selectedpatch();
      const UINT command = Tracklistmenu(gPatchwindow, window, Buildmenu(patch), ORIGIN_PATCHES, patch);
      if (command != 0 && Runcommand(command, Selectedpatch())) InvalidateRect(window, nullptr, FALSE);
      return 0;
    }
    case TWM_FOLLOW:
      if (const Patchitem* patch = static_cast<Patchitem*>(Getsortedbyselection(&gPatches, gPatches.selectedrow)))
        Showpatch(*patch, CPUMODE_PUSHCODEPLACE | CPUMODE_CENTRE | CPUMODE_FOCUSCODE);
      return 1;
    case TWM_MEMCHANGED: Scanallmodules(); return 0;
    case TWM_CLOSING: gRestorewindows |= RESTORE_PATCHES; return 0;
    case TWM_REDRAW: InvalidateRect(window, nullptr, FALSE); return 0;
    default: break;
  }
  return Defaultlistproc(gPatchwindow, window, message, wparam, lparam);
}

}  // namespace

HWND Createpatchwindow() {
  Scanallmodules();
  Setupbar(gPatchwindow, kColumnspecs, kWindowmode);
  return Openlistwindow(gPatchwindow, "APATCH", "ICO_PATCH", Patchwindowproc, "Patches", 15, 6);
}
