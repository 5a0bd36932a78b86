// Opens two table windows in a frame of its own: "Blocks", a sortable table of addresses with coloured and glyph
// cells, and "Lines", a table drawn from the bottom up. Keys and menus behave as in the program; Alt+X closes and
// saves the settings beside the program.
#include <cstdio>

#include "base/text.h"
#include "engine/calldll/calldll.h"
#include "engine/settings/settings.h"
#include "engine/startup/startup.h"
#include "framework/schemes/schemesgdi.h"
#include "framework/table/options.h"
#include "karveth/messages.h"
#include "karveth/table.h"

HWND gMainwindow;
HWND gMdiclient;
char gIniname[PATHLEN];
int gRestoringwindows;
HWND gCalldlldialog;

extern "C" void Message(uint32_t, const char* format, ...) {
  char text[TEXTLEN];
  va_list arguments;
  va_start(arguments, format);
  Formattextv(text, format, arguments);
  va_end(arguments);
  SetWindowTextA(gMainwindow, text);
}

extern "C" void Error(const char* format, ...) {
  char text[ERRORTEXTLEN];
  va_list arguments;
  va_start(arguments, format);
  Formattextv(text, format, arguments);
  va_end(arguments);
  MessageBoxA(gMainwindow, text, "Error", MB_OK | MB_TASKMODAL);
}

namespace {

struct Block {
  Itemheader header;
  uint32_t weight;
  char name[32];
};

Tablewindow gBlocks;
Tablewindow gLines;

char kAddress[] = "Address";
char kSize[] = "Size";
char kWeight[] = "Weight$ (sorted heaviest first)";
char kName[] = "Name";
char kPath[] = "Path";
char kComment[] = "Comment";
char kLine[] = "Line";
char kText[] = "Text";

int Byblock(const Itemheader* first, const Itemheader* second, int criterion) {
  const auto* a = reinterpret_cast<const Block*>(first);
  const auto* b = reinterpret_cast<const Block*>(second);
  if (criterion == 2 && a->weight != b->weight) return a->weight > b->weight ? -1 : 1;
  if (criterion == 3) {
    if (const int order = std::strcmp(a->name, b->name)) return order;
  }
  return a->header.start < b->header.start ? -1 : a->header.start > b->header.start ? 1 : 0;
}

// A path glyph in the Path column and colours in the Comment column show the masked drawing.
int Drawblock(char* text, char* mask, int* flags, void* item, int column) {
  const auto* block = static_cast<const Block*>(item);
  const int row = static_cast<int>((block->header.start - 0x401000) / 0x10);
  switch (column) {
    case 0: return std::snprintf(text, TABLE_TEXTSIZE, "%08X", block->header.start);
    case 1: return std::snprintf(text, TABLE_TEXTSIZE, "%08X", block->header.size);
    case 2:
      if (block->weight == 0) *flags = DRAWFLAG_GREY;
      if (block->weight == 7) *flags = DRAWFLAG_HILITE;
      return std::snprintf(text, TABLE_TEXTSIZE, "%u", block->weight);
    case 3: return std::snprintf(text, TABLE_TEXTSIZE, "%s", block->name);
    case 4: {
      static const char kPaths[] = "fijjjzrdehaiuv";
      static const char kBrackets[] = "BIJIKIE";
      text[0] = kPaths[row % 14];
      text[1] = kBrackets[row % 7];
      text[2] = ' ';
      text[3] = ' ';
      mask[0] = CHARATTR_GLYPH;
      mask[1] = CHARATTR_GLYPH;
      mask[2] = 0;
      mask[3] = CHARATTR_GLYPH;
      *flags = DRAWFLAG_MASK;
      return 4;
    }
    default: {
      const int length = std::snprintf(text, TABLE_TEXTSIZE, "MOV EAX,[EBP+8]  ; row %i underlined", row);
      for (int i = 0; i < length; ++i) mask[i] = 0;
      for (int i = 0; i < 3; ++i) mask[i] = static_cast<char>(CHARATTR_COLOUR | 0x70 | int{PALETTE_RED});
      for (int i = 4; i < 7; ++i) mask[i] = CHARATTR_HILITE;
      for (int i = 8; i < 15; ++i) mask[i] = static_cast<char>(CHARATTR_COLOUR | int{PALETTE_DARKGREEN});
      for (int i = 26; i < length; ++i) mask[i] = CHARATTR_UNDERLINE;
      *flags = DRAWFLAG_MASK;
      return length;
    }
  }
}

// Rows 6 and 5 of every ten (drawn in that order, from the top) show one text between them in half rows.
int Drawline(char* text, char*, int* flags, void* item, int column) {
  const auto* line = static_cast<const Itemheader*>(item);
  if (column == 0) return std::snprintf(text, TABLE_TEXTSIZE, "%5u.", line->start);
  if (line->start % 10 == 0) *flags = DRAWFLAG_HILITE;
  if (line->start % 10 == 6 || line->start % 10 == 5) {
    *flags = line->start % 10 == 6 ? DRAWFLAG_HALFDOWN : DRAWFLAG_HALFUP;
    return std::snprintf(text, TABLE_TEXTSIZE, "Between lines %u and %u", line->start / 10 * 10 + 6,
                         line->start / 10 * 10 + 5);
  }
  return std::snprintf(text, TABLE_TEXTSIZE, "Line number %u of the log-like table", line->start);
}

LRESULT CALLBACK Tableproc(Tablewindow& table, Drawcallback* draw, HWND window, UINT message, WPARAM wparam,
                           LPARAM lparam) {
  switch (message) {
    case WM_PAINT: Painttable(window, &table, draw); return 0;
    case WM_DESTROY:
    case WM_TIMER:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      Tablefunction(&table, window, message, wparam, lparam);
      return DefMDIChildProcA(window, message, wparam, lparam);
    case WM_WINDOWPOSCHANGED:
    case TWM_SCROLLBARS:
    case TWM_SCROLL:
    case TWM_THUMB:
    case TWM_ALTSCROLL:
    case TWM_CLICK:
    case TWM_SHIFTCLICK:
    case TWM_MOVE:
    case TWM_REDRAW: return Tablefunction(&table, window, message, wparam, lparam);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: return Tablefunction(&table, window, message, wparam, lparam);
    case WM_SYSKEYUP:
      // F10 opened the context menu when it went down; its release must not open the window menu as well.
      if (wparam == VK_F10) return 0;
      return DefMDIChildProcA(window, message, wparam, lparam);
    case TWM_MENU: {
      const HMENU menu = CreatePopupMenu();
      AppendMenuA(menu, MF_STRING, 1, "Owner's own item");
      const LRESULT id = Tablefunction(&table, window, TWM_MENU, 0, reinterpret_cast<LPARAM>(menu));
      DestroyMenu(menu);
      if (id == 1) Message(0, "Owner's item chosen");
      return 0;
    }
    default: return DefMDIChildProcA(window, message, wparam, lparam);
  }
}

LRESULT CALLBACK Blocksproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return Tableproc(gBlocks, Drawblock, window, message, wparam, lparam);
}

LRESULT CALLBACK Linesproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return Tableproc(gLines, Drawline, window, message, wparam, lparam);
}

void Fillblocks() {
  Createsorteddata(&gBlocks.rows, "Blocks", sizeof(Block), 64, Byblock, nullptr);
  static const char* kNames[] = {"kernel32", "user32", "gdi32", "ntdll", "counter", "msvcrt", "advapi32"};
  for (uint32_t i = 0; i < 2000; ++i) {
    Block block{{0x401000 + i * 0x10, 0x10, 0}, (i * 7919) % 11, {}};
    Copytext(block.name, kNames[i % 7]);
    Addsorteddata(&gBlocks.rows, &block);
  }
  Columnbar& bar = gBlocks.bar;
  bar.columns = 6;
  char* titles[] = {kAddress, kSize, kWeight, kName, kPath, kComment};
  const int widths[] = {9, 9, 7, 12, 4, 256};
  for (int i = 0; i < 6; ++i) {
    bar.title[i] = titles[i];
    bar.defaultwidth[i] = widths[i];
  }
  bar.mode[4] = COLUMNMODE_FIXED | COLUMNMODE_FLAT | COLUMNMODE_NOMARGIN;
  bar.mode[1] = COLUMNMODE_GREY;
  gBlocks.mode = TABLEMODE_COPYMENU | TABLEMODE_SORTMENU | TABLEMODE_APPEARANCE | TABLEMODE_PLACEMENT |
                 TABLEMODE_WIDECOLUMNS | TABLEMODE_TOPMOST | TABLEMODE_HIGHLIGHTMENU;
}

void Filllines() {
  Createsorteddata(&gLines.rows, "Lines", sizeof(Itemheader), 64, SORT_ROWNUMBERS, nullptr);
  for (uint32_t i = 0; i < 300; ++i) {
    const Itemheader line{i, 1, 0};
    Addsorteddata(&gLines.rows, &line);
  }
  gLines.bar.columns = 2;
  gLines.bar.title[0] = kLine;
  gLines.bar.title[1] = kText;
  gLines.bar.defaultwidth[0] = 7;
  gLines.bar.defaultwidth[1] = 256;
  gLines.mode = TABLEMODE_REVERSE | TABLEMODE_COPYMENU | TABLEMODE_APPEARANCE | TABLEMODE_PLACEMENT;
}

LRESULT CALLBACK Frameproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      CLIENTCREATESTRUCT client{nullptr, 0xFF00};
      gMdiclient = CreateWindowExA(WS_EX_CLIENTEDGE, "MDICLIENT", nullptr,
                                   WS_CHILD | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 0, 0, 0, 0,
                                   window, nullptr, GetModuleHandleA(nullptr), &client);
      return 0;
    }
    case WM_SYSKEYDOWN:
      if (wparam == 'X') {
        DestroyWindow(window);
        return 0;
      }
      break;
    case WM_DESTROY:
      Destroymdichild(gBlocks.window);
      Destroymdichild(gLines.window);
      PostQuitMessage(0);
      return 0;
    default: break;
  }
  return DefFrameProcA(window, gMdiclient, message, wparam, lparam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  GetModuleFileNameA(nullptr, gIniname, PATHLEN);
  std::strcpy(std::strrchr(gIniname, '\\') + 1, "tablehost.ini");
  WNDCLASSA frameclass{};
  frameclass.lpfnWndProc = Frameproc;
  frameclass.hInstance = instance;
  frameclass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  frameclass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
  frameclass.lpszClassName = "ATABLEHOST";
  RegisterClassA(&frameclass);
  gMainwindow = CreateWindowA("ATABLEHOST", "Table host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 1000, 700,
                              nullptr, nullptr, instance, nullptr);
  // The options that the program reads at start-up, here from the host's own settings.
  gSnowfree = Readsetting("Snow-free drawing", 0);
  gHighlightsortedcolumn = Readsetting("Highlight sorted column", 0);
  gRestorecolumnwidths = Readsetting("Restore width of columns", 0);
  gDefaultfont = Readsetting("Index of default font", 1);
  Buildschemes();
  Fillblocks();
  Filllines();
  Registerkxclass("ABLOCKS", "", Blocksproc);
  Registerkxclass("ALINES", nullptr, Linesproc);
  ShowWindow(gMainwindow, show);
  Quicktablewindow(&gLines, 12, 2, "ALINES", "Lines - reversed");
  Quicktablewindow(&gBlocks, 20, 6, "ABLOCKS", "Blocks");
  SetWindowTextA(gMainwindow, "Table host ready");
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (TranslateMDISysAccel(gMdiclient, &msg)) continue;
    if (msg.message == WM_SYSKEYDOWN && msg.wParam == 'X') {
      DestroyWindow(gMainwindow);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  Saveschemes();
  Releaseschemes();
  return 0;
}
