/* Bookmarks: an example plug-in, written in C against the plug-in kit alone.

   It adds "Bookmark this breakpoint" to the popup menu of the Breakpoints window, lists the bookmarked addresses in
   a table window of its own (Plugins > Bookmarks > Bookmarks window), keeps them in each module's user-data file,
   and counts in its settings how often its window was opened. */
#include <stdio.h>
#include <windows.h>

#include "karveth/breakpoints.h"
#include "karveth/log.h"
#include "karveth/modules.h"
#include "karveth/plugin.h"
#include "karveth/sorteddata.h"
#include "karveth/table.h"

/* A record of ours in a user-data file: the bookmark's offset from the module's base. Tags of plug-ins should be
   unlikely to meet another's: these four letters spell "Bmrk". */
#define BOOKMARK_TAG 0x6B726D42u

/* The items of the action callback. */
enum { ACTION_WINDOW = 0, ACTION_ABOUT = 1, ACTION_BOOKMARK = 2 };

typedef struct Bookmark {
  Itemheader header; /* start: the address; size 1 */
} Bookmark;

static HINSTANCE gInstance;
static char gClassname[PLUGIN_CLASSNAMELEN];
static Tablewindow gTable;

static void Refresh(void) {
  if (gTable.window) InvalidateRect(gTable.window, NULL, FALSE);
}

static int Addbookmark(uint32_t address) {
  Bookmark bookmark = {{address, 1, 0}};
  if (!Addsorteddata(&gTable.rows, &bookmark)) return 0;
  Refresh();
  return 1;
}

static int Drawbookmark(char* text, char* mask, int* flags, void* item, int column) {
  const Bookmark* bookmark = (const Bookmark*)item;
  (void)mask;
  (void)flags;
  if (column != 0) return 0;
  return sprintf(text, "%08X", (unsigned)bookmark->header.start);
}

static LRESULT CALLBACK Windowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: Painttable(window, &gTable, Drawbookmark); return 0;
    case WM_DESTROY:
      Tablefunction(&gTable, window, message, wparam, lparam);
      break;
    default:
      if ((message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_KEYDOWN ||
          message == WM_SYSKEYDOWN || message == WM_VSCROLL || message == WM_HSCROLL || message == WM_TIMER ||
          (message >= TWM_MENU && message <= TWM_MOVE))
        return Tablefunction(&gTable, window, message, wparam, lparam);
      break;
  }
  return DefMDIChildProcA(window, message, wparam, lparam);
}

static void Openwindow(void) {
  const int opened = Pluginreadintfromini(gInstance, "Times opened", 0) + 1;
  Pluginwriteinttoini(gInstance, "Times opened", opened);
  Addtolist(0, LOGHILITE_NORMAL, "Bookmarks: window opened %i time(s)", opened);
  if (gTable.window) {
    Refresh();
    return;
  }
  gTable.bar.columns = 1;
  gTable.bar.title[0] = "Address";
  gTable.bar.defaultwidth[0] = TABLE_TOEND;
  gTable.mode = TABLEMODE_COPYMENU | TABLEMODE_APPEARANCE | TABLEMODE_PLACEMENT;
  Quicktablewindow(&gTable, 10, 1, gClassname, "Bookmarks");
}

__declspec(dllexport) int _KRVT_Plugindata(char* shortname) {
  strcpy(shortname, "Bookmarks");
  return PLUGIN_VERSION;
}

__declspec(dllexport) int _KRVT_Plugininit(int version, HWND mainwindow, uint32_t* features) {
  (void)mainwindow;
  (void)features;
  if (version < PLUGIN_VERSION) return -1;
  if (Createsorteddata(&gTable.rows, "Bookmarks", sizeof(Bookmark), 16, NULL, NULL) != 0) return -1;
  if (Registerpluginclass(gClassname, NULL, gInstance, Windowproc) != 0) return -1;
  return 0;
}

__declspec(dllexport) int _KRVT_Pluginmenu(int origin, char* description, void* item) {
  if (origin == ORIGIN_MAIN) {
    strcpy(description, "0 &Bookmarks window|1 &About Bookmarks");
    return 1;
  }
  if (origin == ORIGIN_BREAKPOINTS && item) {
    strcpy(description, "2 &Bookmark this breakpoint");
    return 1;
  }
  return 0;
}

__declspec(dllexport) void _KRVT_Pluginaction(int origin, int action, void* item) {
  (void)origin;
  if (action == ACTION_WINDOW) {
    Openwindow();
  } else if (action == ACTION_ABOUT) {
    MessageBoxA(NULL, "Bookmarks: an example plug-in", "Bookmarks", MB_OK | MB_ICONINFORMATION);
  } else if (action == ACTION_BOOKMARK && item) {
    const Breakpoint* breakpoint = (const Breakpoint*)item;
    if (Addbookmark(breakpoint->address))
      Addtolist(breakpoint->address, LOGHILITE_NORMAL, "Bookmarks: %08X added", (unsigned)breakpoint->address);
  }
}

__declspec(dllexport) void _KRVT_Pluginsaveudd(struct Module* module, int ismainmodule) {
  int i;
  (void)ismainmodule;
  for (i = 0; i < gTable.rows.count; i++) {
    const Bookmark* bookmark = (const Bookmark*)Getsortedbyselection(&gTable.rows, i);
    const uint32_t offset = bookmark->header.start - module->base;
    if (bookmark->header.start >= module->base && offset < module->size)
      Pluginsaverecord(BOOKMARK_TAG, sizeof offset, &offset);
  }
}

__declspec(dllexport) int _KRVT_Pluginuddrecord(struct Module* module, int ismainmodule, uint32_t tag,
                                                uint32_t size, void* data) {
  uint32_t offset;
  (void)ismainmodule;
  if (tag != BOOKMARK_TAG || size != sizeof offset) return 0;
  memcpy(&offset, data, sizeof offset);
  if (offset < module->size && Addbookmark(module->base + offset))
    Addtolist(module->base + offset, LOGHILITE_NORMAL, "Bookmarks: %08X restored", (unsigned)(module->base + offset));
  return 1;
}

__declspec(dllexport) void _KRVT_Pluginreset(void) {
  Deletesorteddatarange(&gTable.rows, 0, 0xFFFFFFFFu);
  Refresh();
}

__declspec(dllexport) void _KRVT_Plugindestroy(void) {
  if (gTable.window) DestroyWindow(gTable.window);
  Destroysorteddata(&gTable.rows);
  Unregisterpluginclass(gClassname);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) gInstance = instance;
  return TRUE;
}
