// What the engine's list windows (Breakpoints, Memory map, Heap map, Executable modules, Patches) do alike: their
// column bars, opening and activating, offering keys to the plug-ins and tracking a context menu.
#pragma once

#include <cstdint>
#include <span>

#include "karveth/platform.h"
#include "karveth/sorteddata.h"
#include "karveth/table.h"

struct Columnspec {
  const char* title;
  int width;  // characters
  uint8_t mode;  // Columnmode bits
};

// Fills the bar once, the first time a window of the table opens in a run of the program.
void Setupbar(Tablewindow& table, std::span<const Columnspec> columns, uint32_t mode);

// Repaints the table's window when it is open, else registers its class and creates it; then activates it in the MDI
// client, restores it unless it is maximised and gives it the focus. NULL when the class or window cannot be made.
HWND Openlistwindow(Tablewindow& table, const char* classname, const char* icon, WNDPROC procedure,
                    const char* title, int rows, int columns);

// The items of a table in address order.
template <typename Item>
std::span<Item> Itemsof(Sorteddata& table) {
  return {static_cast<Item*>(table.items), static_cast<size_t>(table.items ? table.count : 0)};
}

// The selected item of the table in its display order, NULL when none.
void* Selecteditem(Tablewindow& table);

// Offers a key that the window did not use to the plug-ins; their answer.
LRESULT Offerkeytoplugins(int origin, UINT message, WPARAM key, LPARAM lparam, void* item);

// Lets the plug-ins add their items, the table add its standard ones, and tracks the menu; destroys the menu and the
// plug-ins' popups. The chosen id the table left to the owner, 0 when none.
UINT Tracklistmenu(Tablewindow& table, HWND window, HMENU menu, int origin, void* item);

// The point below the selected row at a column, where a dialog about the row goes ((-1, -1) when none).
POINT Dialogpoint(Tablewindow& table, int column);

// The memory-breakpoint items that the Memory map and the Heap map offer for a block, after a separator.
enum : UINT { LISTCMD_MEMBPACCESS = 35, LISTCMD_MEMBPWRITE = 36, LISTCMD_MEMBPREMOVE = 37 };
void Addmembreakpointitems(HMENU menu);

// Shows a code address in the CPU window's disassembler, pushing the place and focusing the code.
void Followincode(uint32_t address);

// The default of a list window's procedure: the messages that the table handles go to Tablefunction, the rest to
// the MDI child default, which creation and the frame need.
LRESULT Defaultlistproc(Tablewindow& table, HWND window, UINT message, WPARAM wparam, LPARAM lparam);
