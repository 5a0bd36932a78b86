// The Heap map window: the blocks of the debuggee's heaps, which only the 9x platform lists.
#include "engine/listwindows/listwindows.h"

#include <algorithm>

#include "base/text.h"
#include "engine/breakpoints/memory.h"
#include "engine/listwindows/blocksearch.h"
#include "engine/listwindows/listwindow.h"
#include "engine/session/session.h"
#include "engine/startup/startup.h"
#include "karveth/breakpoints.h"
#include "karveth/dump.h"
#include "karveth/memory.h"
#include "karveth/session.h"
#include "views/search/searchstate.h"

namespace {

constexpr uint32_t kWindowmode =
    TABLEMODE_COPYMENU | TABLEMODE_SORTMENU | TABLEMODE_APPEARANCE | TABLEMODE_PLACEMENT | TABLEMODE_TOPMOST;
constexpr uint32_t kDumphex = 0x21101;

enum Column { kAddress, kSize, kHeap, kColumns };
constexpr Columnspec kColumnspecs[kColumns] = {
    {"Address", 9, 0},
    {"Size$    (Decimal)", 9, 0},
    {"Heap", 9, 0},
};

enum Command : UINT {
  kActualize = 1,
  kViewmemory = 2,
  kDump = 4,
  kSearch = 7,
  kSearchnext = 8,
  kMembpaccess = LISTCMD_MEMBPACCESS,
  kMembpwrite = LISTCMD_MEMBPWRITE,
  kMembpremove = LISTCMD_MEMBPREMOVE,
};

Blocksearch gHeapsearch;

int Drawheapblock(char* textbuffer, char*, int* flags, void* item, int column) {
  if (!textbuffer || !item) return 0;
  const auto& block = *static_cast<Heapblock*>(item);
  const std::span<char> text(textbuffer, TEXTLEN);
  if ((block.type & MEMBLOCKTYPE_NEW) != 0) *flags |= DRAWFLAG_HILITE;
  switch (column) {
    case kAddress: return Formattext(text, "%08lX", static_cast<unsigned long>(block.base));
    case kSize: return Formattext(text, "%08lX (%li.)", static_cast<unsigned long>(block.size), static_cast<long>(block.size));
    case kHeap:
      if ((block.type & MEMBLOCKTYPE_DEFAULTHEAP) != 0)
        return Formattext(text, "Default (%08lX)", static_cast<unsigned long>(block.heapid));
      return Formattext(text, "%08lX", static_cast<unsigned long>(block.heapid));
    default: return 0;
  }
}

Heapblock* Selectedheapblock() { return static_cast<Heapblock*>(Selecteditem(gHeapwindow)); }

// Selects the first memory block that overlaps the heap block (row 0 if none) and opens the Memory map.
void Showinmemorymap(const Heapblock& block) {
  Sortsorteddata(&gMemory, 0);
  int row = 0;
  for (int i = 0; i < gMemory.count; ++i) {
    const auto* memory = static_cast<Memoryblock*>(Getsortedbyselection(&gMemory, i));
    if (memory && memory->base < block.base + block.size && block.base < memory->base + memory->size) {
      row = i;
      break;
    }
  }
  gMemory.selectedrow = row;
  Creatememorywindow();
}

HMENU Buildmenu(const Heapblock* block) {
  HMENU menu = CreatePopupMenu();
  if (gProcesshandle) AppendMenuA(menu, MF_STRING, kActualize, "Actualize");
  if (block) {
    AppendMenuA(menu, MF_STRING, kViewmemory, "View &memory");
    AppendMenuA(menu, MF_STRING, kDump, "Dump\tDblClk");
  }
  if (gHeap.count > 0) {
    AppendMenuA(menu, MF_STRING, kSearch, "Search\tCtrl+B");
    if (gLastsearch == SEARCHKIND_BINARY) AppendMenuA(menu, MF_STRING, kSearchnext, "Search next\tCtrl+L");
  }
  if (block) {
    Addmembreakpointitems(menu);
  }
  return menu;
}

void Runcommand(UINT command, Heapblock* block) {
  if (command == kActualize) {
    for (Heapblock& item : Itemsof<Heapblock>(gHeap)) item.type &= ~MEMBLOCKTYPE_NEW;
    Listmemory();
    return;
  }
  if (command == kSearch || command == kSearchnext) {
    Searchblocks(gHeapwindow, gHeapsearch, command == kSearch);
    return;
  }
  if (!block) return;
  switch (command) {
    case kViewmemory: Showinmemorymap(*block); break;
    case kDump: Createdumpwindow(nullptr, block->base, block->size, block->base, kDumphex, nullptr); break;
    case kMembpaccess: Setmembreakpoint(MEMBP_ACCESS | MEMBP_WRITE, block->base, block->size); break;
    case kMembpwrite: Setmembreakpoint(MEMBP_WRITE, block->base, block->size); break;
    case kMembpremove: Setmembreakpoint(MEMBP_REMOVE, 0, 0); break;
    default: break;
  }
}

LRESULT CALLBACK Heapwindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: Painttable(window, &gHeapwindow, Drawheapblock); return 0;
    case WM_KEYDOWN:
    case TWM_KEY: {
      int ctrl = 0;
      Getkeymodifiers(message, lparam, nullptr, &ctrl);
      if (ctrl && (wparam == 'B' || wparam == 'L') && (wparam == 'L' || Selectedheapblock())) {
        Searchblocks(gHeapwindow, gHeapsearch, wparam == 'B');
        return 1;
      }
      break;
    }
    case TWM_MENU: {
      Heapblock* block = Selectedheapblock();
      HMENU menu = Buildmenu(block);
      const auto command = static_cast<UINT>(Tablefunction(&gHeapwindow, window, TWM_MENU, 0,
                                                           reinterpret_cast<LPARAM>(menu)));
      DestroyMenu(menu);
      if (command != 0) {
        Runcommand(command, Selectedheapblock());
        InvalidateRect(window, nullptr, FALSE);
      }
      return 0;
    }
    case TWM_FOLLOW:
      if (Heapblock* block = Selectedheapblock()) Runcommand(kDump, block);
      return 1;
    case TWM_CLOSING: gRestorewindows |= RESTORE_HEAP; return 0;
    case TWM_REDRAW: InvalidateRect(window, nullptr, FALSE); return 0;
    default: break;
  }
  return Defaultlistproc(gHeapwindow, window, message, wparam, lparam);
}

}  // namespace

HWND Createheapwindow() {
  if (!gHeap32listfirst || !gHeap32listnext || !gHeap32first || !gHeap32next || !gCreatetoolhelp32snapshot)
    return nullptr;
  Setupbar(gHeapwindow, kColumnspecs, kWindowmode);
  return Openlistwindow(gHeapwindow, "AHEAP", "ICO_HEAP", Heapwindowproc, "Heap map", 15, 3);
}
