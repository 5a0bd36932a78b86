// The Memory map window: one row per memory block of the debuggee, with dumps, break-on-access, the memory
// breakpoint and page protections from its keys and menu.
#include "engine/listwindows/listwindows.h"

#include <array>

#include "base/text.h"
#include "engine/breakpoints/breakpoints.h"
#include "engine/breakpoints/memory.h"
#include "engine/listwindows/blocksearch.h"
#include "engine/listwindows/listwindow.h"
#include "engine/listwindows/rowtexts.h"
#include "engine/memory/threadfreeze.h"
#include "engine/plugins/plugins.h"
#include "engine/session/session.h"
#include "engine/startup/startup.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/dump.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/plugin.h"
#include "karveth/resources.h"
#include "karveth/session.h"
#include "karveth/threads.h"
#include "views/resources/resources.h"
#include "views/search/searchstate.h"
#include "views/structures/structure.h"

namespace {

constexpr uint32_t kWindowmode =
    TABLEMODE_COPYMENU | TABLEMODE_SORTMENU | TABLEMODE_APPEARANCE | TABLEMODE_PLACEMENT | TABLEMODE_TOPMOST;
constexpr uint32_t kMappedname = 255;
constexpr int kThreadnamemode = THREADNAME_LONG;

enum Column { kAddress, kSize, kOwner, kSection, kContains, kType, kAccess, kInitial, kMapped, kColumns };
constexpr Columnspec kColumnspecs[kColumns] = {
    {"Address", 9, 0},          {"Size$    (Decimal)", 9, 0}, {"Owner", 9, 0},
    {"Section", 9, 0},          {"Contains", 12, COLUMNMODE_FLAT}, {"Type", 5, 0},
    {"Access", 8, 0},           {"Initial access", 8, 0},  {"Mapped as", 256, COLUMNMODE_FLAT},
};

enum Command : UINT {
  kActualize = 1,
  kViewcode = 2,
  kDumpincpu = 3,
  kDump = 4,
  kResources = 5,
  kResourcestrings = 6,
  kSearch = 7,
  kSearchnext = 8,
  kGuard = 9,
  kUnguard = 10,
  kMembpaccess = LISTCMD_MEMBPACCESS,
  kMembpwrite = LISTCMD_MEMBPWRITE,
  kMembpremove = LISTCMD_MEMBPREMOVE,
  kAccessfirst = 41,  // .. 46
};

struct Accesschoice {
  const char* name;
  DWORD protection;
};
constexpr Accesschoice kAccesschoices[] = {
    {"No access", PAGE_NOACCESS},   {"Read only", PAGE_READONLY},         {"Read/write", PAGE_READWRITE},
    {"Execute", PAGE_EXECUTE},      {"Execute/read", PAGE_EXECUTE_READ}, {"Full access", PAGE_EXECUTE_READWRITE},
};

// Dump types of the Dump command, chosen by what the block holds.
constexpr uint32_t kDumpdisassembly = 0x29011;
constexpr uint32_t kDumpunicode = 0x23402;
constexpr uint32_t kDumpaddresses = 0x28014;
constexpr uint32_t kDumpstructure = 0x2D011;
constexpr uint32_t kDumphex = 0x21101;

using Mappednamefunction = DWORD(WINAPI*)(HANDLE, LPVOID, LPSTR, DWORD);
Mappednamefunction gMappedname = nullptr;
Blocksearch gMemorysearch;

int Drawaccess(std::span<char> text, uint32_t protection, uint32_t state) {
  Textbuilder out(text);
  if ((state & MEM_RESERVE) != 0)
    out.add("    Reserved");
  else
    out.add(Accesstext(protection));
  if ((protection & PAGE_GUARD) != 0) out.add(" Guarded");
  return out.length();
}

int Drawtype(std::span<char> text, uint32_t state) {
  const char* kind = (state & MEM_FREE) != 0      ? "Free"
                     : (state & MEM_PRIVATE) != 0 ? "Priv"
                     : (state & MEM_MAPPED) != 0  ? "Map "
                     : (state & MEM_IMAGE) != 0   ? "Imag"
                                                  : "????";
  return Formattext(text, "%s %08X", kind, state);
}

int Drawblock(char* textbuffer, char*, int* flags, void* item, int column) {
  if (!textbuffer || !item) return 0;
  const auto& block = *static_cast<Memoryblock*>(item);
  const std::span<char> text(textbuffer, TEXTLEN);
  if ((block.type & MEMBLOCKTYPE_NEW) != 0) *flags |= DRAWFLAG_HILITE;
  switch (column) {
    case kAddress:
      if ((block.type & MEMBLOCKTYPE_GUARDED) != 0) *flags |= DRAWFLAG_HILITEBK;
      return Formattext(text, "%08lX", static_cast<unsigned long>(block.base));
    case kSize: return Formattext(text, "%08lX (%li.)", static_cast<unsigned long>(block.size), static_cast<long>(block.size));
    case kOwner: {
      Textbuilder out(text);
      if (const Module* module = Findmodule(block.base))
        out.addf("%-8.8s %08lX", module->shortname, static_cast<unsigned long>(block.allocationbase));
      else
        out.addf("         %08lX", static_cast<unsigned long>(block.allocationbase));
      if (block.base == block.allocationbase) out.add(" (itself)");
      return out.length();
    }
    case kSection: return Formattext(text, "%-8.8s", block.sectionname);
    case kContains: {
      char thread[THREADNAME_SIZE] = "";
      if (block.ownerthread != 0) Decodethreadname(thread, block.ownerthread, kThreadnamemode);
      return Memorycontainstext(text, block.type, thread);
    }
    case kType: return Drawtype(text, block.state);
    case kAccess: return Drawaccess(text, block.state, block.state);
    case kInitial: return Drawaccess(text, block.initialaccess, block.state);
    case kMapped:
      if ((block.state & MEM_MAPPED) == 0 || !gMappedname || !gProcesshandle) return 0;
      return static_cast<int>(gMappedname(gProcesshandle, reinterpret_cast<LPVOID>(static_cast<uintptr_t>(block.base)),
                                          textbuffer, kMappedname));
    default: return 0;
  }
}

Memoryblock* Selectedblock() { return static_cast<Memoryblock*>(Selecteditem(gMemorywindow)); }

bool Iscode(const Memoryblock& block) { return (block.type & (MEMBLOCKTYPE_CODE | MEMBLOCKTYPE_SFX)) != 0; }

// Break-on-access works through guard pages, which only the NT family has, and not on mapped views.
bool Canguard(const Memoryblock& block) {
  if (gPlatform != PLATFORM_NT || !gProcesshandle) return false;
  MEMORY_BASIC_INFORMATION region{};
  if (VirtualQueryEx(gProcesshandle, reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(block.base)), &region,
                     sizeof(region)) == 0)
    return false;
  return region.Type != MEM_MAPPED;
}

void Toggleguard(Memoryblock& block) {
  if (!Canguard(block)) return;
  if ((block.type & MEMBLOCKTYPE_GUARDED) != 0) {
    Guardmemory(block.base, block.size, 0);
    block.type &= ~MEMBLOCKTYPE_GUARDED;
  } else if (Guardmemory(block.base, block.size, 1) != 0) {
    Guardmemory(block.base, block.size, 0);
    Error("Unable to set break-on-access");
  } else {
    block.type |= MEMBLOCKTYPE_GUARDED;
  }
}

uint32_t Dumptypeof(const Memoryblock& block) {
  if (Iscode(block)) return kDumpdisassembly;
  if ((block.type & MEMBLOCKTYPE_RESOURCE) != 0) return kDumpunicode;
  if ((block.type & (MEMBLOCKTYPE_STACK | MEMBLOCKTYPE_THREADDATA)) != 0) return kDumpaddresses;
  if ((block.type & MEMBLOCKTYPE_HEADER) != 0) return kDumpstructure;
  return kDumphex;
}

void Dumpblock(const Memoryblock& block) {
  const uint32_t type = Dumptypeof(block);
  Createdumpwindow(nullptr, block.base, block.size, block.base, type,
                   (type & DUMPTYPE_KINDMASK) == DUMPTYPE_SPECIAL ? Decodepeheader : nullptr);
}

// Gives the whole block a new protection; a running debuggee is held still meanwhile and keeps its memory breakpoint.
void Setaccess(const Memoryblock& block, DWORD protection) {
  {
    const bool running = gRunstatus == RUNSTATUS_RUNNING;
    Frozenthreads frozen;
    const bool applied = Getmembreakpoint().applied;
    if (applied) Disablemembreakpoint();
    DWORD old = 0;
    if (!VirtualProtectEx(gProcesshandle, reinterpret_cast<LPVOID>(static_cast<uintptr_t>(block.base)), block.size,
                          protection, &old))
      Flash("Unable to change memory access");
    if (running && applied) Activatemembreakpoint();
  }
  Listmemory();
}

void Actualize() {
  for (Memoryblock& block : Itemsof<Memoryblock>(gMemory)) block.type &= ~MEMBLOCKTYPE_NEW;
  Listmemory();
}

HMENU Buildmenu(const Memoryblock* block) {
  HMENU menu = CreatePopupMenu();
  if (gProcesshandle) AppendMenuA(menu, MF_STRING, kActualize, "Actualize");
  if (block) {
    if (Iscode(*block)) AppendMenuA(menu, MF_STRING, kViewcode, "View in Disassembler\tEnter");
    AppendMenuA(menu, MF_STRING, kDumpincpu, "Dump in CPU");
    AppendMenuA(menu, MF_STRING, kDump, "Dump");
    if ((block->type & MEMBLOCKTYPE_RESOURCE) != 0 && Findmodule(block->base)) {
      AppendMenuA(menu, MF_STRING, kResources, "View all resources");
      AppendMenuA(menu, MF_STRING, kResourcestrings, "View resource strings");
    }
  }
  if (gMemory.count > 0) {
    AppendMenuA(menu, MF_STRING, kSearch, "Search\tCtrl+B");
    if (gLastsearch == SEARCHKIND_BINARY) AppendMenuA(menu, MF_STRING, kSearchnext, "Search next\tCtrl+L");
  }
  if (block) {
    if (Canguard(*block)) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      if ((block->type & MEMBLOCKTYPE_GUARDED) != 0)
        AppendMenuA(menu, MF_STRING, kUnguard, "Remove break-on-access\tF2");
      else
        AppendMenuA(menu, MF_STRING, kGuard, "Set break-on-access\tF2");
    }
    Addmembreakpointitems(menu);
    HMENU access = CreatePopupMenu();
    for (size_t i = 0; i < std::size(kAccesschoices); ++i)
      AppendMenuA(access, MF_STRING, kAccessfirst + i, kAccesschoices[i].name);
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(access), "Set access");
  }
  return menu;
}

bool Runcommand(UINT command, Memoryblock* block) {
  if (command == kActualize) {
    Actualize();
    return true;
  }
  if (command == kSearch || command == kSearchnext) {
    Searchblocks(gMemorywindow, gMemorysearch, command == kSearch);
    return true;
  }
  if (!block) return Pluginmenucommand(ORIGIN_MEMORY, command, nullptr) != 0;
  switch (command) {
    case kViewcode: Followincode(block->base); return true;
    case kDumpincpu: Setcpu(0, 0, block->base, 0, CPUMODE_PUSHDUMPPLACE | CPUMODE_FOCUSDUMP); return true;
    case kDump: Dumpblock(*block); return true;
    case kResources:
      if (Module* module = Findmodule(block->base)) Createresourcewindow(module);
      return true;
    case kResourcestrings:
      if (Module* module = Findmodule(block->base)) Createresourcestringwindow(module);
      return true;
    case kGuard:
    case kUnguard: Toggleguard(*block); return true;
    case kMembpaccess: Setmembreakpoint(MEMBP_ACCESS | MEMBP_WRITE, block->base, block->size); return true;
    case kMembpwrite: Setmembreakpoint(MEMBP_WRITE, block->base, block->size); return true;
    case kMembpremove: Setmembreakpoint(MEMBP_REMOVE, 0, 0); return true;
    default:
      if (command >= kAccessfirst && command < kAccessfirst + std::size(kAccesschoices)) {
        Setaccess(*block, kAccesschoices[command - kAccessfirst].protection);
        return true;
      }
      return Pluginmenucommand(ORIGIN_MEMORY, command, block) != 0;
  }
}

LRESULT Keydown(HWND window, UINT message, WPARAM key, LPARAM lparam) {
  int shift = 0, ctrl = 0;
  Getkeymodifiers(message, lparam, &shift, &ctrl);
  Memoryblock* block = Selectedblock();
  if (key == VK_RETURN && !ctrl && block && Iscode(*block)) {
    Followincode(block->base);
  } else if (key == VK_F2 && !ctrl) {
    if (block) Toggleguard(*block);
    InvalidateRect(window, nullptr, FALSE);
    return 1;
  } else if (key == 'B' && ctrl && block) {
    Searchblocks(gMemorywindow, gMemorysearch, true);
    return 1;
  } else if (key == 'L' && ctrl) {
    Searchblocks(gMemorywindow, gMemorysearch, false);
    return 1;
  } else if (Tablefunction(&gMemorywindow, window, message, key, lparam)) {
    return 1;
  }
  return Offerkeytoplugins(ORIGIN_MEMORY, message, key, lparam, Selectedblock());
}

LRESULT CALLBACK Memorywindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: Painttable(window, &gMemorywindow, Drawblock); return 0;
    case WM_KEYDOWN:
    case TWM_KEY: return Keydown(window, message, wparam, lparam);
    case WM_SYSKEYDOWN:
    case TWM_SYSKEY:
      if (Tablefunction(&gMemorywindow, window, message, wparam, lparam)) return 1;
      return Offerkeytoplugins(ORIGIN_MEMORY, message, wparam, lparam, Selectedblock());
    case TWM_MENU: {
      Memoryblock* block = Selectedblock();
      const UINT command = Tracklistmenu(gMemorywindow, window, Buildmenu(block), ORIGIN_MEMORY, block);
      if (command != 0 && Runcommand(command, Selectedblock())) InvalidateRect(window, nullptr, FALSE);
      return 0;
    }
    case TWM_FOLLOW:
      if (Memoryblock* block = Selectedblock()) Dumpblock(*block);
      return 1;
    case TWM_CLOSING: gRestorewindows |= RESTORE_MEMORY; return 0;
    case TWM_REDRAW: InvalidateRect(window, nullptr, FALSE); return 0;
    default: break;
  }
  return Defaultlistproc(gMemorywindow, window, message, wparam, lparam);
}

}  // namespace

HWND Creatememorywindow() {
  HMODULE psapi = LoadLibraryA("psapi.dll");
  gMappedname = psapi ? reinterpret_cast<Mappednamefunction>(
                            reinterpret_cast<void*>(GetProcAddress(psapi, "GetMappedFileNameA")))
                      : nullptr;
  Setupbar(gMemorywindow, kColumnspecs, kWindowmode);
  return Openlistwindow(gMemorywindow, "AMEMORY", "ICO_MEMORY", Memorywindowproc, "Memory map", 15, 7);
}
