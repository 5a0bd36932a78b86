// The Executable modules window: one row per module of the debuggee, leading to its memory, code, entry, data,
// names, file, resources and run-trace profile.
#include "engine/listwindows/listwindows.h"

#include "analysis/calltree/calltree.h"
#include "analysis/namewindow/namewindow.h"
#include "base/text.h"
#include "engine/listwindows/listwindow.h"
#include "engine/opening/opening.h"
#include "engine/plugins/plugins.h"
#include "engine/session/session.h"
#include "engine/startup/startup.h"
#include "engine/userdata/userdata.h"
#include "karveth/analyser.h"
#include "karveth/breakpoints.h"
#include "karveth/calltree.h"
#include "karveth/cpu.h"
#include "karveth/disasm.h"
#include "karveth/dump.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/namewindow.h"
#include "karveth/platform.h"
#include "karveth/plugin.h"
#include "karveth/resources.h"
#include "karveth/runtrace.h"
#include "karveth/session.h"
#include "karveth/threads.h"
#include "karveth/userdata.h"
#include "views/resources/resources.h"

namespace {

constexpr uint32_t kWindowmode =
    TABLEMODE_COPYMENU | TABLEMODE_SORTMENU | TABLEMODE_APPEARANCE | TABLEMODE_PLACEMENT | TABLEMODE_TOPMOST;
constexpr int kCodemode = 9;
constexpr int kDatamode = 0xB0;
constexpr uint32_t kFiledump = 0x1101;
constexpr uint32_t kHighmemory = 0x80000000;
constexpr int kPathshown = 255;

enum Column { kBase, kSize, kEntry, kName, kVersion, kPath, kColumns };
constexpr Columnspec kColumnspecs[kColumns] = {
    {"Base", 9, 0},  {"Size$    (Decimal)", 9, 0}, {"Entry", 9, 0}, {"Name$    (system)", 9, 0},
    {"File version", 16, COLUMNMODE_FLAT}, {"Path", 256, 0},
};

enum Command : UINT {
  kActualize = 1,
  kViewmemory = 2,
  kViewcode = 3,
  kFollowentry = 4,
  kDumpdata = 5,
  kViewnames = 6,
  kMarksystem = 7,
  kSaveudd = 9,
  kViewfile = 10,
  kResources = 11,
  kResourcestrings = 12,
  kProfile = 13,
  kAnalyseall = 14,
};

Module* Selectedmodule() { return static_cast<Module*>(Selecteditem(gModulewindow)); }

bool Hasresources(const Module& module) { return module.resourcebase != 0 && module.resourcesize != 0; }
bool Haspath(const Module& module) { return module.path[0] != '\0'; }

// Neither the main module nor the DLL under test can be a system DLL.
bool Maymarksystem(const Module& module) {
  if ((module.type & MODULETYPE_MAIN) != 0) return false;
  if (gDebuggingdll && module.base == gLoadeddll) return false;
  return gPlatform != PLATFORM_WIN9X || module.base < kHighmemory;
}

// Selects the first memory block that overlaps the module (row 0 if none) and opens the Memory map.
void Showmemory(const Module& module) {
  Sortsorteddata(&gMemory, 0);
  int row = 0;
  for (int i = 0; i < gMemory.count; ++i) {
    const auto* block = static_cast<Memoryblock*>(Getsortedbyselection(&gMemory, i));
    if (block && block->base < module.base + module.size && module.base < block->base + block->size) {
      row = i;
      break;
    }
  }
  gMemory.selectedrow = row;
  Creatememorywindow();
}

void Viewfile(const Module& module) {
  Showfilequery query{kFiledump, 0, 0, 0, nullptr, 0};
  if (Broadcast(TWM_SHOWFILE, reinterpret_cast<WPARAM>(&query), reinterpret_cast<LPARAM>(module.path)) != TWM_CLAIMED)
    Createdumpwindow(module.path, 0, 0, 0, kFiledump, nullptr);
}

// Analyses every module that has no analysis yet, from the top row, stopping at the first failure with its row
// selected.
void Analyseall(HWND window) {
  for (int row = 0; row < gModules.count; ++row) {
    Selectandscroll(&gModulewindow, row, SCROLLTO_NEAREST);
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    Module* module = static_cast<Module*>(Getsortedbyselection(&gModules, row));
    if (module && !module->analysismap && Analysecode(module) < 0) return;
  }
}

int Drawmodulecell(char* textbuffer, char*, int* flags, void* item, int column) {
  if (!textbuffer || !item || column > kPath) return 0;
  const auto& module = *static_cast<Module*>(item);
  const std::span<char> text(textbuffer, TEXTLEN);
  if ((module.type & MODULETYPE_NEW) != 0) *flags = DRAWFLAG_HILITE;
  switch (column) {
    case kBase: return Formattext(text, "%08X", module.base);
    case kSize: return Formattext(text, "%08X (%i.)", module.size, static_cast<int>(module.size));
    case kEntry: {
      if (module.entry == 0) return 0;
      const int length = Formattext(text, "%08X ", module.entry);
      return length + Decodeaddress(module.entry, 0, 0, textbuffer + length, TEXTLEN - length, nullptr);
    }
    case kName:
      return Formattext(text, "%-*.*s%s", 8, 8, module.shortname, module.systemdll ? " (system)" : "");
    case kVersion: return Formattext(text, "%s", module.fileversion);
    case kPath: return Formattext(text, "%.*s", kPathshown, module.path);
    default: return 0;
  }
}

HMENU Buildmenu(const Module* module) {
  HMENU menu = CreatePopupMenu();
  if (gProcesshandle) AppendMenuA(menu, MF_STRING, kActualize, "&Actualize");
  if (module) {
    if (module->base) AppendMenuA(menu, MF_STRING, kViewmemory, "View &memory");
    if (module->codebase) AppendMenuA(menu, MF_STRING, kViewcode, "View &code in CPU\tEnter");
    if (module->entry) AppendMenuA(menu, MF_STRING, kFollowentry, "&Follow entry");
    if (Findmemory(module->database)) AppendMenuA(menu, MF_STRING, kDumpdata, "&Dump data in CPU");
    AppendMenuA(menu, MF_STRING, kViewnames, "View &names\tCtrl+N");
    if (Maymarksystem(*module))
      AppendMenuA(menu, MF_STRING, kMarksystem, module->systemdll ? "Mark as non-system DLL" : "Mark as system DLL");
    if (Haspath(*module)) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuA(menu, MF_STRING, kSaveudd, "Update .&udd file now");
    }
    if (Hasresources(*module) || Haspath(*module)) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      if (Haspath(*module)) AppendMenuA(menu, MF_STRING, kViewfile, "View &executable file");
      if (Hasresources(*module)) {
        AppendMenuA(menu, MF_STRING, kResources, "View all &resources");
        AppendMenuA(menu, MF_STRING, kResourcestrings, "View resource &strings");
      }
    }
    if (module->codesize && (module->base < kHighmemory || gPlatform == PLATFORM_NT) && Runtracesize() > 0) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuA(menu, MF_STRING, kProfile, "View run trace profile");
    }
  }
  if (gModules.count > 0) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kAnalyseall, "Analyze all modules");
  }
  return menu;
}

bool Runcommand(HWND window, UINT command, Module* module) {
  if (command == kActualize) {
    for (Module& item : Itemsof<Module>(gModules)) item.type &= ~MODULETYPE_NEW;
    Listmodules();
    return true;
  }
  if (command == kAnalyseall) {
    Analyseall(window);
    return true;
  }
  if (!module) return Pluginmenucommand(ORIGIN_MODULES, command, nullptr) != 0;
  switch (command) {
    case kViewmemory: Showmemory(*module); return true;
    case kViewcode: Setcpu(0, module->codebase, 0, 0, kCodemode); return true;
    case kFollowentry: Setcpu(0, module->entry, 0, 0, kCodemode); return true;
    case kDumpdata: Setcpu(0, 0, module->database, 0, kDatamode); return true;
    case kViewnames: Createnamewindow(module); return true;
    case kMarksystem:
      module->systemdll = !module->systemdll;
      if (gCalltreewindow.window) Buildcalltree(0, 0);
      return true;
    case kSaveudd: Saveuserdata(module); return true;
    case kViewfile: Viewfile(*module); return true;
    case kResources: Createresourcewindow(module); return true;
    case kResourcestrings: Createresourcestringwindow(module); return true;
    case kProfile: Createprofilewindow(module->base, module->size); return true;
    default: return Pluginmenucommand(ORIGIN_MODULES, command, module) != 0;
  }
}

LRESULT Keydown(HWND window, UINT message, WPARAM key, LPARAM lparam) {
  int ctrl = 0;
  Getkeymodifiers(message, lparam, nullptr, &ctrl);
  Module* module = Selectedmodule();
  if (module && key == VK_RETURN && !ctrl) {
    Setcpu(0, module->codebase, 0, 0, kCodemode);
    return 1;
  }
  if (module && key == 'N' && ctrl) {
    Createnamewindow(module);
    return 1;
  }
  if (Tablefunction(&gModulewindow, window, message, key, lparam)) return 1;
  return Offerkeytoplugins(ORIGIN_MODULES, message, key, lparam, Selectedmodule());
}

LRESULT CALLBACK Modulewindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: Painttable(window, &gModulewindow, Drawmodule); return 0;
    case WM_KEYDOWN:
    case TWM_KEY: return Keydown(window, message, wparam, lparam);
    // Only a system key is offered to the plug-ins; timer, scroll and mouse messages are not keys.
    case WM_SYSKEYDOWN:
    case TWM_SYSKEY:
      if (Tablefunction(&gModulewindow, window, message, wparam, lparam)) return 1;
      return Offerkeytoplugins(ORIGIN_MODULES, message, wparam, lparam, Selectedmodule());
    case TWM_FOLLOW:
      Sortsorteddata(&gModules, gModules.criterion);
      if (Module* module = Selectedmodule()) Setcpu(0, module->codebase, 0, 0, kCodemode);
      return 1;
    case TWM_CLOSING: gRestorewindows |= RESTORE_MODULES; return 0;
    case TWM_REDRAW: InvalidateRect(window, nullptr, FALSE); return 0;
    case TWM_MENU: {
      Module* module = Selectedmodule();
      const UINT command = Tracklistmenu(gModulewindow, window, Buildmenu(module), ORIGIN_MODULES, module);
      if (command == 0) return 0;
      const bool handled = Runcommand(window, command, Selectedmodule());
      if (handled) InvalidateRect(window, nullptr, FALSE);
      return handled;
    }
    default: break;
  }
  return Defaultlistproc(gModulewindow, window, message, wparam, lparam);
}

}  // namespace

int Drawmodule(char* text, char* mask, int* flags, void* item, int column) {
  return Drawmodulecell(text, mask, flags, item, column);
}

HWND Createmodulewindow() {
  Setupbar(gModulewindow, kColumnspecs, kWindowmode);
  return Openlistwindow(gModulewindow, "AMODULE", "ICO_MODULES", Modulewindowproc, "Executable modules", 15, 6);
}
