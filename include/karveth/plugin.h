// What the program and its plug-ins agree on: the callbacks that a plug-in DLL exports, the menus it describes, the
// command ids of its items and the codes of the windows that its menus and keys come from.
//
// A plug-in exports at least _KRVT_Plugindata and _KRVT_Plugininit; every other callback is optional. All callbacks
// are cdecl, undecorated, and run on the program's only thread, so a callback that blocks blocks the debugger.
#pragma once

#include "karveth/platform.h"

KARVETH_BEGIN

struct Registers;  // a thread's decoded registers, owned by the thread records
struct Module;     // a loaded executable module, owned by the module records

enum {
  PLUGIN_VERSION = 110,       // the interface version that the program speaks
  PLUGIN_OLDESTVERSION = 106, // the oldest version that it still accepts
  PLUGIN_MAXCOUNT = 32,       // plug-ins loaded at most; further DLLs are not loaded
  PLUGIN_NAMELEN = 32,        // a plug-in's short name with its terminator
  PLUGIN_MAXSUBMENUS = 32,    // submenus per plug-in and kind (main menu or popups) at a time
  PLUGIN_MENULEN = 4096,      // the buffer of a menu description
  PLUGIN_MENUBASE = 0xE000,   // the first command id of plug-in menu items; all ids from here on are theirs
  PLUGIN_ITEMSPERSLOT = 64,   // items per plug-in: the id is PLUGIN_MENUBASE + 64 x slot + item number
  PLUGIN_MAXRECORD = 4096,    // data bytes of one record in a user-data file
};

// The window that a menu or key comes from. The item that goes with it is that window's selected record (or NULL):
// the pane's dump descriptor for dumps and CPU panes, the thread's registers for the registers pane's menu and keys.
typedef enum Origin {
  ORIGIN_MAIN = 0,  // the Plugins menu and the main window's keys
  ORIGIN_DUMP = 10,
  ORIGIN_MODULES = 11,
  ORIGIN_MEMORY = 12,
  ORIGIN_THREADS = 13,
  ORIGIN_BREAKPOINTS = 14,
  ORIGIN_REFERENCES = 15,
  ORIGIN_RUNTRACE = 16,
  ORIGIN_WATCHES = 17,
  ORIGIN_WINDOWS = 18,
  ORIGIN_HANDLES = 19,
  ORIGIN_PATCHES = 20,
  ORIGIN_CPUASM = 31,
  ORIGIN_CPUDUMP = 32,  // also a dump window bound to a thread
  ORIGIN_CPUSTACK = 33,
  ORIGIN_CPUREG = 34,
} Origin;

// Why the debuggee stopped, as passed to _KRVT_Pausedex: the low two bits, plus event bits.
enum {
  PAUSEREASON_EVENT = 0,       // stopped on a debug event
  PAUSEREASON_USER = 1,        // paused by the user or internally
  PAUSEREASON_TERMINATED = 2,  // the process ended
  PAUSEREASON_KINDMASK = 3,
  PAUSEREASON_NOTABLE = 0x04,  // an exception or another notable event
  PAUSEREASON_INT3 = 0x10,
  PAUSEREASON_MEMBREAK = 0x20,
  PAUSEREASON_HARDBREAK = 0x40,
  PAUSEREASON_SINGLESTEP = 0x80,
  PAUSEREASON_EXCEPTION = 0x100,
  PAUSEREASON_ACCESS = 0x200,
  PAUSEREASON_GUARDPAGE = 0x400,
};

// The callbacks, under the names by which the program looks them up.
// Fills the short name (the buffer holds PLUGIN_NAMELEN characters and arrives empty) and returns the plug-in's
// interface version. Required.
typedef int Plugindatacallback(char* shortname);
// Called once after Plugindata with PLUGIN_VERSION, the main window and a zeroed dword that is never read back.
// Nonzero refuses the plug-in. Required.
typedef int Plugininitcallback(int version, HWND mainwindow, uint32_t* features);
// Every main-loop pass that finds no window message, with the debug event before the program handles it, or NULL.
typedef void Pluginmainloopcallback(DEBUG_EVENT* event);
// Fills `description` (PLUGIN_MENULEN characters, empty on entry) with a menu description for the window of the
// origin and returns nonzero to have it added. Called at load with ORIGIN_MAIN for the Plugins menu.
//
// The description is a list of items separated by commas: "number text" is a command whose item number (0..63) comes
// back through Pluginaction; "text{...}" is a submenu; '|' puts a separator before the next item when an item came
// since the last one; '#' puts one there in any case; '}' ends a submenu.
typedef int Pluginmenucallback(int origin, char* description, void* item);
// An item of the plug-in's menus was chosen.
typedef void Pluginactioncallback(int origin, int action, void* item);
// A key that a window did not use (origin ORIGIN_MAIN: a key of the main window). Nonzero when the plug-in took it.
// Shift, Ctrl and Alt alone are never offered.
typedef int Pluginshortcutcallback(int origin, int ctrl, int alt, int shift, int key, void* item);
// The module's user-data file is being written; Pluginsaverecord adds records to it.
typedef void Pluginsaveuddcallback(struct Module* module, int ismainmodule);
// A record of a tag that the program does not know, read from a user-data file. Nonzero when the plug-in took it.
typedef int Pluginuddrecordcallback(struct Module* module, int ismainmodule, uint32_t tag, uint32_t size, void* data);
// A new debugging session begins.
typedef void Pluginresetcallback(void);
// The debuggee stopped; reason is PAUSEREASON_KINDMASK bits only. Nonzero when the plug-in shows the stop itself.
typedef int Pausedcallback(int reason, struct Registers* registers);
// As Paused with all reason bits and the event; called in its place when the plug-in exports both.
typedef int Pausedexcallback(int reason, int extra, struct Registers* registers, DEBUG_EVENT* event);
// One command line of the breakpoint at which the debuggee stopped. Nonzero when consumed.
typedef int Plugincmdcallback(int reserved, struct Registers* registers, char* line);
// The main window was asked to close and every window agreed. Nonzero vetoes closing.
typedef int Pluginclosecallback(void);
// The program ends; its settings are written already.
typedef void Plugindestroycallback(void);

// What the program keeps of one loaded plug-in.
typedef struct Pluginslot {
  HINSTANCE instance;
  char filename[PATHLEN];                    // as found in the plug-in folder
  char shortname[PLUGIN_NAMELEN];            // as the plug-in gave it
  HMENU mainsubmenus[PLUGIN_MAXSUBMENUS];    // submenus of its entry in the Plugins menu
  int32_t mainsubmenucount;
  HMENU popupsubmenus[PLUGIN_MAXSUBMENUS];   // submenus in the popup menu being tracked
  int32_t popupsubmenucount;
  Pluginmainloopcallback* mainloop;          // the optional callbacks, NULL when not exported
  Pluginmenucallback* menu;
  Pluginactioncallback* action;
  Pluginshortcutcallback* shortcut;
  Pluginsaveuddcallback* saveudd;
  Pluginuddrecordcallback* uddrecord;
  Pluginresetcallback* reset;
  Pausedcallback* paused;
  Pausedexcallback* pausedex;
  Plugincmdcallback* command;
} Pluginslot;
KARVETH_ASSERT_SIZE(Pluginslot, 600);

KARVETH_END
