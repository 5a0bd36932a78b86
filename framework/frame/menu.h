// The main menu as one table: the menu bar, each item's command and when it is grayed. The frame builds its menu
// from it and consults it at WM_INITMENU.
#pragma once

#include <cstdint>
#include <span>

#include "framework/frame/commands.h"

// Command ids of the main menu. The File menu's history items take MENU_HISTORYFIRST .. MENU_HISTORYLAST.
enum : uint32_t {
  MENU_OPEN = 2001,
  MENU_EXIT = 2003,
  MENU_HISTORYFIRST = 2010,
  MENU_HISTORYLAST = 2015,
  MENU_TOPMOST = 2401,
  MENU_FIRSTCHILD = 3000,  // the Window menu's list of MDI children
};

// When an item is grayed.
enum class Greyif : uint8_t {
  never,
  nohandlelisting,   // the system cannot list handles
  noheapwalk,        // the system cannot walk heaps
  notpaused,
  notrunning,
  nodebuggeepath,
  ready,             // no debuggee
  readyorterminated,
  noprocess,
  noruntrace,        // the run trace holds no steps
  nofilename,        // no debuggee file name
  nohardbreakpoints, // no debuggee file name, or no debug registers
  nocalldll,         // no DLL debugged through the loader, terminated, or the dialog is open already
  noapihelp,         // no API help file chosen
};

enum class Menukind : uint8_t { popup, item, separator, end };

struct Menuentry {
  Menukind kind;
  uint32_t id;       // items only
  const char* text;  // popups and items
  Command command;
  Greyif grey;
};

// What the grey conditions depend on.
struct Menustate {
  bool handlelisting = false;
  bool heapwalk = false;
  int runstatus = 0;  // RUNSTATUS_... of the run control
  bool debuggeepath = false;
  bool process = false;
  bool runtrace = false;
  bool filename = false;
  bool hardbreakpoints = false;
  bool calldll = false;  // the Call DLL export dialog can be opened
  bool apihelp = false;
};

// The menu bar: each popup is followed by its items and closed by an end entry.
std::span<const Menuentry> Mainmenutable();

// The item of an id, or NULL.
const Menuentry* Findmenuitem(uint32_t id);

bool Isgrey(Greyif condition, const Menustate& state);
