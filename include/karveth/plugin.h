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
  PLUGIN_VERSION = 110,        // the interface version that the program speaks
  PLUGIN_OLDESTVERSION = 106,  // the oldest version that it still accepts
  PLUGIN_MAXCOUNT = 32,        // plug-ins loaded at most; further DLLs are not loaded
  PLUGIN_NAMELEN = 32,         // a plug-in's short name with its terminator
  PLUGIN_MAXSUBMENUS = 32,     // submenus per plug-in and kind (main menu or popups) at a time
  PLUGIN_MENULEN = 4096,       // the buffer of a menu description
  PLUGIN_MENUBASE = 0xE000,    // the first command id of plug-in menu items; all ids from here on are theirs
  PLUGIN_ITEMSPERSLOT = 64,    // items per plug-in: the id is PLUGIN_MENUBASE + 64 x slot + item number
  PLUGIN_MAXRECORD = 4096,     // data bytes of one record in a user-data file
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

// Services made for plug-ins. All are called on the program's thread.

enum {
  PLUGIN_CLASSNAMELEN = 32,  // the class name buffer of Registerpluginclass
  PLUGIN_INITEXTLEN = 256,   // the buffer of Pluginreadstringfromini
};

// Codes of Plugingetvalue.
typedef enum Pluginvalue {
  VAL_HINST = 1,              // the program's instance handle
  VAL_HWMAIN = 2,             // the main window
  VAL_HWCLIENT = 3,           // the MDI client window
  VAL_NCOLORS = 4,            // 20, the number of palette colours
  VAL_RGB = 5,                // address of the palette (COLORREF[20])
  VAL_BRUSHES = 6,            // address of its 20 solid brushes
  VAL_PENS = 7,               // address of its 20 pens
  VAL_NFONTS = 8,             // 11, the number of fonts
  VAL_FONTS = 9,              // address of the 11 font handles
  VAL_FONTNAMES = 10,         // address of the names of the 8 user fonts, 256 characters each
  VAL_FONTWIDTHS = 11,        // address of the average character widths (11 integers)
  VAL_FONTHEIGHTS = 12,       // address of the line heights (11 integers)
  VAL_NFIXFONTS = 13,         // 8, the number of user fonts
  VAL_DEFFONT = 14,           // index of the default font
  VAL_NSCHEMES = 15,          // 8, the number of colour schemes
  VAL_SCHEMES = 16,           // address of the 8 colour schemes
  VAL_DEFSCHEME = 17,         // index of the default colour scheme
  VAL_HORIZONTALSCROLL = 18,  // option "Horizontal scroll"
  VAL_RESTOREWINDOWPOS = 19,  // option "Restore window positions"
  VAL_HPROCESS = 20,          // debuggee process handle
  VAL_PROCESSID = 21,         // debuggee process id
  VAL_HMAINTHREAD = 22,       // main thread handle
  VAL_MAINTHREADID = 23,      // main thread id
  VAL_MAINBASE = 24,          // base of the main module
  VAL_EXEFILENAME = 25,       // address of the debuggee's file name (260 characters)
  VAL_EXEFULLPATH = 26,       // address of the debuggee's full path; after Debug > Close, still that of the program
                              // closed, which the restart starts: VAL_PROCESSID tells whether a debuggee runs
  VAL_EXEWORKDIR = 27,        // address of the debuggee's working directory
  VAL_SYSTEMDIR = 28,         // address of the system directory, ending in a backslash
  VAL_DECODEANYIP = 29,       // option "Decode registers for any IP"
  VAL_PASCALSTRINGS = 30,     // option "Decode pascal strings"
  VAL_ONLYASCII = 31,         // option "Only ASCII printable in dump"
  VAL_DIACRITICALS = 32,      // option "Allow diacritical symbols"
  VAL_GLOBALSEARCH = 33,      // option "Global search"
  VAL_ALIGNEDSEARCH = 34,     // option "Aligned search"
  VAL_IGNORECASE = 35,        // option "Ignore case in text search"
  VAL_SEARCHMARGIN = 36,      // option "Allow error margin"
  VAL_KEEPSELSIZE = 37,       // option "Keep size of hex edit selection"
  VAL_MMXDISPLAY = 38,        // option "MMX display mode"
  VAL_WINDOWFONT = 39,        // option "Use font of calling window"
  VAL_TABSTOPS = 40,          // option "Tab stops"
  VAL_MODULES = 41,           // address of the Executable modules window's Tablewindow
  VAL_MEMORY = 42,            // address of the Memory map window's Tablewindow
  VAL_THREADS = 43,           // address of the Threads window's Tablewindow
  VAL_BREAKPOINTS = 44,       // address of the Breakpoints window's Tablewindow
  VAL_REFERENCES = 45,        // address of the References window's Tablewindow
  VAL_SOURCELIST = 46,        // address of the Source files window's Tablewindow
  VAL_WATCHES = 47,           // address of the Watch expressions window's Tablewindow
  VAL_CPUFEATURES = 50,       // CPUID leaf 1 EDX feature bits of the processor running the debugger
  VAL_TRACEFILE = 51,         // the open run-trace file stream, or 0
  VAL_ALIGNDIALOGS = 52,      // option "Align dialogs"
  VAL_CPUDASM = 53,           // the CPU disassembler pane's Dumpdescriptor
  VAL_CPUDDUMP = 54,          // the CPU dump pane's Dumpdescriptor
  VAL_CPUDSTACK = 55,         // the CPU stack pane's Dumpdescriptor
  VAL_APIHELP = 56,           // address of the API help file path
  VAL_HARDBP = 57,            // nonzero when debug registers are usable
  VAL_PATCHES = 58,           // address of the Patches window's Tablewindow
  VAL_HINTS = 59,             // address of the analysis-hints table (Sorteddata)
} Pluginvalue;

// Registers a window class for a plug-in's table window; its name "KX_PLUGIN_nnnn" is written to `classname`
// (PLUGIN_CLASSNAMELEN characters). The icon comes from the plug-in's instance by `iconname`, or is the program's
// plug-in icon for NULL or "". 0, or -1 (the buffer emptied) when the class could not be registered.
KARVETH_API int Registerpluginclass(char* classname, const char* iconname, HINSTANCE instance, WNDPROC procedure);
// Unregisters a class that Registerpluginclass made. NULL or "" is ignored.
KARVETH_API void Unregisterpluginclass(const char* classname);

// The plug-in's own settings, in the section "Plugin <short name>" of the settings file; the plug-in is named by its
// instance. The writers return 1, or 0 for a NULL instance or key or an instance that is no loaded plug-in.
KARVETH_API int Pluginwriteinttoini(HINSTANCE instance, const char* key, int value);
KARVETH_API int Pluginwritestringtoini(HINSTANCE instance, const char* key, const char* text);
// The key's integer, or `fallback` when it is absent or the arguments are not valid.
KARVETH_API int Pluginreadintfromini(HINSTANCE instance, const char* key, int fallback);
// Copies the key's text (PLUGIN_INITEXTLEN characters with the terminator), or `fallback` when it is absent or the
// instance is unknown. Returns the length; 0 with an emptied buffer for a NULL instance, key or buffer.
KARVETH_API int Pluginreadstringfromini(HINSTANCE instance, const char* key, char* text, const char* fallback);

// Appends a record {tag, size, data} to the user-data file being written. Only inside _KRVT_Pluginsaveudd; 1 when
// written, 0 outside it, for NULL data with a size, a size above PLUGIN_MAXRECORD or a failed write.
KARVETH_API int Pluginsaverecord(uint32_t tag, uint32_t size, const void* data);

// A value, handle or address of the program, by its Pluginvalue code; 0 for a code that has none.
KARVETH_API uint32_t Plugingetvalue(int code);

// Compatibility entry points: each opens its dialog at the default place, as its ...xy form with x = y = -1.
struct Asmmodel;
struct Binarystring;
struct Exprresult;
KARVETH_API int Getlong(const char* title, uint32_t* value, int size, int firstchar, int mode);
KARVETH_API int Getline(const char* title, uint32_t* line);
KARVETH_API int Getfloat10(const char* title, Float80* value, uint8_t* tag, int firstchar, int mode);
KARVETH_API int Getfloat(const char* title, void* value, int size, int firstchar, int mode);
KARVETH_API int Getmmx(const char* title, uint8_t* value, int mode);
KARVETH_API int Get3dnow(const char* title, uint8_t* value, int mode);
KARVETH_API int Getasmfindmodel(struct Asmmodel* models, int firstchar, int searchall);
KARVETH_API int Gettext(const char* title, char* text, int firstchar, int nametype, int font);
KARVETH_API int Gethexstring(const char* title, struct Binarystring* string, int mode, int font, int firstchar);
// Evaluateexpression over a part of a line: anything after the expression is left for the caller.
KARVETH_API int Expression(struct Exprresult* result, const char* text, uint32_t a, uint32_t b, const uint8_t* copy,
                           uint32_t copybase, uint32_t copysize, uint32_t threadid);

KARVETH_END
