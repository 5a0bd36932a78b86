// Inspector windows: one expression over a grid of %A (rows) and %B (columns), each cell evaluated again at every
// repaint with the registers of a chosen thread or of the thread the CPU window shows.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/text.h"
#include "engine/listwindows/listwindow.h"
#include "engine/startup/startup.h"
#include "framework/dialogs/menudialogs.h"
#include "framework/table/layout.h"
#include "framework/table/ownmenu.h"
#include "karveth/cpu.h"
#include "karveth/expression.h"
#include "karveth/threads.h"
#include "karveth/watches.h"
#include "views/inspector/inspector.h"
#include "views/inspector/layout.h"
#include "views/watches/rowview.h"
#include "views/watches/valuecell.h"

namespace {

constexpr char kClass[] = "AINSPECT";
constexpr uint32_t kWindowmode =
    TABLEMODE_TOPMOST | TABLEMODE_CLASSKEY | TABLEMODE_NODATA | TABLEMODE_WIDECOLUMNS | TABLEMODE_APPEARANCE;
constexpr int kMostrows = 15;
constexpr int kInitialcolumns = 6;

enum Command : UINT { kActualize = 1, kEdit = 2 };

// One inspector, owned by its window.
struct Inspector {
  Tablewindow table;
  char expression[TEXTLEN];
  Inspectorgrid grid;
  uint32_t threadid;  // 0: the CPU window's
  int32_t selectedrow;
  int32_t selectedcolumn;  // among the value columns, 0-based
  int32_t firstrow;
};

Inspector* Inspectorof(HWND window) { return reinterpret_cast<Inspector*>(GetWindowLongPtrA(window, 0)); }

uint32_t Threadof(const Inspector& inspector) {
  return inspector.threadid != 0 ? inspector.threadid : Getcputhreadid();
}

int Cell(const Inspector& inspector, int row, int b, char* text, int* flags) {
  Exprresult result{};
  Evaluateexpression(&result, inspector.expression, static_cast<uint32_t>(row), static_cast<uint32_t>(b), nullptr,
                     0, 0, Threadof(inspector), 1);
  return Valuecell(result, text, flags);
}

int Drawinspector(char* text, char*, int* flags, void* item, int column) {
  const auto& inspector = *static_cast<const Inspector*>(item);
  const int row = inspector.firstrow + inspector.table.firstrow;
  if (row >= inspector.grid.rows) return 0;
  if (Singlecell(inspector.grid)) return column == 0 ? Cell(inspector, 0, 0, text, flags) : 0;
  if (column == 0) {
    *flags |= DRAWFLAG_GREY;
    return Formattext({text, TABLE_TEXTSIZE}, "%04X (%i.)", row, row);
  }
  if (column > inspector.grid.columns) return 0;
  if (row == inspector.selectedrow && column == inspector.selectedcolumn + 1) *flags |= DRAWFLAG_SELECTED;
  return Cell(inspector, row, column - 1, text, flags);
}

int Visible(const Inspector& inspector, HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return std::max(Visiblerows(inspector.table, client.bottom), 1);
}

Text Titleof(const Inspector& inspector) {
  char thread[THREADNAME_SIZE + 16] = "active thread";
  if (inspector.threadid != 0) Decodethreadname(thread, inspector.threadid, THREADNAME_LONG);
  return Formatted("Inspect %s in %s", inspector.expression, thread);
}

void Paint(Inspector& inspector, HWND window) {
  if (!Singlecell(inspector.grid)) {
    RECT client{};
    GetClientRect(window, &client);
    inspector.table.shift = Inspectorshift(inspector.table.bar, inspector.selectedcolumn + 1, client.right);
  }
  Painttable(window, &inspector.table, Drawinspector);
}

void Editinspector(Inspector& inspector, HWND window) {
  char expression[TEXTLEN];
  Copytext(expression, inspector.expression);
  int rows = inspector.grid.rows, columns = inspector.grid.columns;
  uint32_t thread = inspector.threadid;
  if (thread != 0 && !Findthread(thread)) thread = Getcputhreadid();
  if (Editinspectorsettings(expression, &rows, &columns, &thread) != 0 || !expression[0]) return;
  Createinspectorwindow(window, expression, rows, columns, thread);
}

LRESULT Menu(Inspector& inspector, HWND window) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, kActualize, "Actualize");
  AppendMenuA(menu, MF_STRING, kEdit, "Edit inspector");
  const UINT command = Trackownmenu(inspector.table, window, menu);
  if (command == kActualize) InvalidateRect(window, nullptr, FALSE);
  if (command == kEdit) Editinspector(inspector, window);
  return command != 0;
}

LRESULT Click(Inspector& inspector, WPARAM wparam, LPARAM lparam) {
  const int row = inspector.firstrow + static_cast<int>(lparam);
  const int column = Singlecell(inspector.grid) ? 1 : static_cast<int>(HIWORD(wparam));
  if (lparam < 0 || row >= inspector.grid.rows || column < 1 || column > inspector.grid.columns) return -1;
  if (row == inspector.selectedrow && column - 1 == inspector.selectedcolumn) return 0;
  inspector.selectedrow = row;
  inspector.selectedcolumn = column - 1;
  return 1;
}

LRESULT CALLBACK Inspectorwindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Inspector* inspector = Inspectorof(window);
  if (!inspector) return DefMDIChildProcA(window, message, wparam, lparam);
  Tablewindow& table = inspector->table;
  const int rows = inspector->grid.rows;
  switch (message) {
    case WM_PAINT: Paint(*inspector, window); return 0;
    case WM_KEYDOWN:
    case TWM_KEY:
      if (wparam == VK_LEFT || wparam == VK_RIGHT) {
        const int step = wparam == VK_LEFT ? -1 : 1;
        inspector->selectedcolumn = std::clamp(inspector->selectedcolumn + step, 0, inspector->grid.columns - 1);
        InvalidateRect(window, nullptr, FALSE);
        return 1;
      }
      return Tablefunction(&table, window, message, wparam, lparam);
    case TWM_CLICK:
    case TWM_SHIFTCLICK: return Click(*inspector, wparam, lparam);
    case TWM_MOVE: {
      const int row = Movedrow(inspector->selectedrow, static_cast<int>(lparam), 0, rows - 1);
      if (row == inspector->selectedrow) return -1;
      inspector->selectedrow = row;
      const int visible = static_cast<int>(wparam) > 0 ? static_cast<int>(wparam) : Visible(*inspector, window);
      Showrow(inspector->firstrow, row, visible);
      return Verticalthumb(inspector->firstrow, rows, visible);
    }
    case TWM_SCROLL:
    case TWM_ALTSCROLL: return Scrollrows(inspector->firstrow, rows, static_cast<int>(wparam), static_cast<int>(lparam));
    case TWM_THUMB: return Thumbrows(inspector->firstrow, rows, static_cast<int>(wparam), static_cast<int>(lparam));
    case TWM_MENU: return Menu(*inspector, window);
    case TWM_REDRAW:
    case TWM_MEMCHANGED:
    case TWM_CPUCHANGED: InvalidateRect(window, nullptr, FALSE); return 0;
    case WM_DESTROY: {
      const LRESULT result = Defaultlistproc(table, window, message, wparam, lparam);
      SetWindowLongPtrA(window, 0, 0);
      std::free(inspector);
      return result;
    }
    default: break;
  }
  return Defaultlistproc(table, window, message, wparam, lparam);
}

}  // namespace

HWND Createinspectorwindow(HWND window, const char* expression, int rows, int columns, uint32_t threadid) {
  Inspector* inspector = nullptr;
  if (!window) {
    if (Registerkxclass(kClass, "ICO_WATCH", Inspectorwindowproc) != 0) return nullptr;
    inspector = static_cast<Inspector*>(std::calloc(1, sizeof(Inspector)));
    if (!inspector) return nullptr;
  } else {
    inspector = Inspectorof(window);
    if (!inspector) return nullptr;
  }
  if (expression) Copytext(inspector->expression, expression);
  inspector->grid = Limitinspectorgrid(rows, columns);
  inspector->threadid = threadid;
  inspector->selectedrow = std::clamp(inspector->selectedrow, 0, inspector->grid.rows - 1);
  inspector->selectedcolumn = std::clamp(inspector->selectedcolumn, 0, inspector->grid.columns - 1);
  inspector->firstrow = Limitfirstrow(inspector->firstrow, inspector->grid.rows, 1);
  Tablewindow& table = inspector->table;
  table.rows.items = inspector;
  table.rows.selectedrow = -1;
  Copytext(table.rows.name, "Inspector");
  Layoutinspector(table, inspector->grid);
  const Text title = Titleof(*inspector);
  if (!window) {
    table.mode = kWindowmode;
    table.font = table.bar.font = gDefaultfont;
    table.colours = static_cast<int16_t>(gDefaultcolours);
    table.highlighting = 0;
    table.hscroll = static_cast<int16_t>(gHorizontalscroll != 0);
    Defaultbar(&table.bar);
    window = Newtablewindow(&table, std::min(inspector->grid.rows, kMostrows), kInitialcolumns, kClass, title.c_str());
    if (!window) {
      std::free(inspector);
      return nullptr;
    }
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(inspector));
  } else {
    Defaultbar(&table.bar);
    SetWindowTextA(window, title.c_str());
    InvalidateRect(window, nullptr, TRUE);
  }
  SendMessageA(gMdiclient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
  SetFocus(window);
  return window;
}
