// The menu descriptions of plug-ins, read into menus through a small set of menu operations, so that the grammar does
// not depend on the window system.
#pragma once

#include <cstdint>
#include <string_view>

#include "karveth/platform.h"

struct Menuops {
  void* context;
  HMENU (*createsubmenu)(void* context);  // NULL on failure
  void (*destroymenu)(void* context, HMENU menu);
  void (*appenditem)(void* context, HMENU menu, uint32_t id, const char* text);
  void (*appendseparator)(void* context, HMENU menu);
  void (*appendsubmenu)(void* context, HMENU menu, HMENU submenu, const char* text);
};

// Where the submenus of one plug-in and one kind (main menu or popups) are recorded, at most PLUGIN_MAXSUBMENUS.
struct Submenulist {
  HMENU* menus;
  int32_t* count;
};

// Parses a description into `menu` with item ids `baseid` + item number. `separatorfirst` reads it as if it began
// with '#'. Returns the number of items added to `menu`, or -1 at an error; what was added before the error stays.
int Parsemenudescription(const Menuops& ops, HMENU menu, std::string_view description, uint32_t baseid,
                         Submenulist submenus, bool separatorfirst);
