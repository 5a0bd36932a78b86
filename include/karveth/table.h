// Table windows: an MDI child that shows the rows of a Sorteddata in columns under a header bar. Every list window,
// the CPU panes and the dumps are built on it.
//
// An owner fills a Tablewindow (mode, columns, titles, default widths), opens it with Newtablewindow or
// Quicktablewindow, paints it with Painttable on WM_PAINT and passes its input to Tablefunction, which turns mouse,
// keys and scroll bars into the TWM_ messages below, sends them to the window first and gives each its default
// meaning when the owner passes it back.
#pragma once

#include "karveth/platform.h"
#include "karveth/sorteddata.h"

KARVETH_BEGIN

enum {
  TABLE_MAXCOLUMNS = 17,
  TABLE_TEXTSIZE = 576,        // bytes of the text buffer a draw callback fills
  TABLE_MAXCHARS = 288,        // characters of a cell, 8-bit or UTF-16; also the size of the mask buffer
  TABLE_TOEND = 256,           // a last column's default width that runs to the end of the line
  TABLE_NARROWCOLUMN = 3,      // a column this wide or narrower is a stripe: never drawn through its callback or copied
  TABLE_THUMBRANGE = 0x4000,   // scroll-bar positions run 0 .. TABLE_THUMBRANGE
};

// Bits of Columnbar.mode.
typedef enum Columnmode {
  COLUMNMODE_PRESSED = 0x01,    // title drawn pressed while held
  COLUMNMODE_GREY = 0x02,       // grey title; cannot be pressed, not offered for sorting
  COLUMNMODE_FLAT = 0x04,       // flat title; cannot be pressed, not offered for sorting
  COLUMNMODE_FIXED = 0x08,      // width cannot be dragged
  COLUMNMODE_HEADERMSG = 0x10,  // a title click sends TWM_HEADER to the owner instead of sorting
  COLUMNMODE_NOMARGIN = 0x20,   // no half-character margin: it takes the first character's colours, and mouse
                                // positions count from the cell's left edge
} Columnmode;

// Columnbar.capture: what the mouse is doing between a button-down and its button-up.
typedef enum Barcapture {
  BARCAPTURE_NONE = 0,
  BARCAPTURE_RESIZING = 1,   // dragging the border of column `active`
  BARCAPTURE_HOLDING = 2,    // holding down the title of column `active`
  BARCAPTURE_SELECTING = 3,  // dragging a selection; `active` is the auto-scroll step
} Barcapture;

// The header bar and the column geometry.
typedef struct Columnbar {
  int32_t columns;                          // 0 .. TABLE_MAXCOLUMNS
  int32_t font;                             // font index of the bar, kept equal to the table's
  int32_t width[TABLE_MAXCOLUMNS];          // pixels
  int32_t defaultwidth[TABLE_MAXCOLUMNS];   // characters; TABLE_TOEND in the last column runs to the end of the line
  char* title[TABLE_MAXCOLUMNS];            // the text before a '$' is the short title of menus and copies; the bar
                                            // shows every '$' as a blank
  uint8_t mode[TABLE_MAXCOLUMNS];           // Columnmode bits
  int32_t capture;                          // Barcapture
  int32_t active;                           // column resized or held; while selecting, the auto-scroll step
  int32_t lastx;                            // last mouse x during a capture
} Columnbar;
KARVETH_ASSERT_SIZE(Columnbar, 241);

// Bits of Tablewindow.mode.
typedef enum Tablemode {
  TABLEMODE_REVERSE = 0x0001,         // row 0 at the bottom; vertical directions reversed
  TABLEMODE_COPYMENU = 0x0002,        // "Copy to clipboard" in the context menu
  TABLEMODE_SORTMENU = 0x0004,        // "Sort by" submenu
  TABLEMODE_APPEARANCE = 0x0010,      // font and colour submenus; the framework acts on the Appearance items
  TABLEMODE_WIDECOLUMNS = 0x0020,     // "Wide columns" item
  TABLEMODE_ALLITEMS = 0x0040,        // "Font (all)" and "Colors (all)" too, whose ids go back to the owner
  TABLEMODE_NODATA = 0x0080,          // the owner supplies the rows: the count is the visible rows, and the draw
                                      // callback receives the Tablewindow with the row in `firstrow`
  TABLEMODE_NOHSCROLL = 0x0100,       // no horizontal scroll bar and no scroll-bar menu items
  TABLEMODE_PLACEMENT = 0x0200,       // placement, appearance and columns restored at creation, saved at destruction
  TABLEMODE_INFRAME = 0x0400,         // a pane of a frame window; "Always on top" acts on the parent
  TABLEMODE_REPAINTNOW = 0x0800,      // selection and scroll changes repaint at once instead of invalidating
  TABLEMODE_COLUMNSELECT = 0x1000,    // a single column of the selected row is selected
  TABLEMODE_CLASSKEY = 0x2000,        // settings are kept under the class name and saved at every appearance change
  TABLEMODE_HIGHLIGHTMENU = 0x4000,   // "Highlighting" submenu
  TABLEMODE_TOPMOST = 0x8000,         // "Always on top" item
} Tablemode;

// Bits that a draw callback sets in its flags, for the whole cell.
typedef enum Drawflag {
  DRAWFLAG_GREY = 0x001,       // grayed-text colour
  DRAWFLAG_HILITE = 0x002,     // highlighted-text colour
  DRAWFLAG_SELECTED = 0x008,   // selected background; Painttable sets it on the selected row
  DRAWFLAG_INVERSE = 0x010,    // inverse video
  DRAWFLAG_HILITEBK = 0x020,   // highlighted background; keeps Painttable from marking the cell selected
  DRAWFLAG_MASK = 0x080,       // the mask bytes apply (only without DRAWFLAG_INVERSE and DRAWFLAG_HILITEBK)
  DRAWFLAG_EXTEND = 0x100,     // with DRAWFLAG_MASK, the last run's colours reach the cell end even when it is
                               // underlined or selected
  DRAWFLAG_UNICODE = 0x200,    // the text buffer holds UTF-16 characters
  DRAWFLAG_HALFDOWN = 0x400,   // the text shows in the lower half of the row, cut to the upper half of its glyphs
  DRAWFLAG_HALFUP = 0x800,     // the text shows in the upper half of the row, cut to the lower half of its glyphs
} Drawflag;

// One mask byte per character of a cell drawn with DRAWFLAG_MASK.
typedef enum Charattr {
  CHARATTR_GREY = 0x01,
  CHARATTR_HILITE = 0x02,
  CHARATTR_UNDERLINE = 0x04,   // a line in the grayed-text colour under the character
  CHARATTR_SELECTED = 0x08,    // selected background, exclusive-or with the cell's DRAWFLAG_SELECTED
  CHARATTR_INVERSE = 0x10,
  CHARATTR_HILITEBK = 0x20,
  CHARATTR_GLYPH = 0x40,       // the character is the code of a line glyph, drawn over a blank
  CHARATTR_COLOUR = 0x80,      // bits 0-3 a palette index for the text, bits 4-6 a background slot (schemes.h)
  CHARATTR_TEXTCOLOUR = 0x0F,
  CHARATTR_BACKSLOT = 0x70,
} Charattr;

// Formats one cell. `text` has room for TABLE_TEXTSIZE bytes and needs no terminator; `mask` holds TABLE_MAXCHARS
// Charattr bytes and is read only with DRAWFLAG_MASK (it is not cleared between calls); `flags` is 0 on entry;
// `item` is the row's item, or in a TABLEMODE_NODATA table the Tablewindow itself. Returns the number of characters,
// 0 for an empty cell.
typedef int Drawcallback(char* text, char* mask, int* flags, void* item, int column);

typedef struct Tablewindow {
  HWND window;                 // the MDI child, 0 while the window is closed
  Sorteddata rows;
  Columnbar bar;
  int32_t barshown;            // 1 shown, 0 hidden, -1 never (no menu item)
  int16_t hscroll;             // horizontal scroll bar: 1 shown, 0 hidden, -1 fixed (no menu item)
  int16_t selectedcolumn;      // with TABLEMODE_COLUMNSELECT
  uint32_t mode;               // Tablemode bits
  int32_t font;                // font index
  int16_t colours;             // colour scheme index
  int16_t highlighting;        // syntax highlighting scheme index
  int32_t firstrow;            // display row shown at the top (at the bottom with TABLEMODE_REVERSE)
  int32_t shift;               // pixels the columns are scrolled to the left
  Drawcallback* drawcallback;  // the callback last passed to Painttable; the copy commands use it
} Tablewindow;
KARVETH_ASSERT_SIZE(Tablewindow, 589);

// The messages by which table windows, their owners and the main frame talk.
typedef enum Tablemessage {
  TWM_MENU = WM_USER + 101,   // wParam column under the mouse (0 from the keyboard). The owner builds a popup and
                              // calls Tablefunction(TWM_MENU, 0, its menu or 0), which returns the id it left unhandled
  TWM_SCROLLBARS,             // before painting: recompute the scroll bars
  TWM_MAYCLOSE,               // broadcast when the program is asked to close; TWM_CLAIMED refuses
  TWM_SCROLL,                 // wParam visible rows, lParam rows to scroll (0 queries); thumb 0..0x4000, or -1
  TWM_THUMB,                  // wParam visible rows, lParam thumb 0..0x4000; thumb, or -1
  TWM_ALTSCROLL,              // as TWM_SCROLL; in TABLEMODE_NODATA tables with Shift (scroll bar) or Ctrl (Up, Down)
  TWM_CLICK,                  // wParam column*65536 + character in the cell, lParam visible row: > 0 selection
                              // changed, 0 unchanged, < 0 start no drag selection
  TWM_SHIFTCLICK,             // as TWM_CLICK, for Shift-click, drag and auto-scroll
  TWM_MOVE,                   // wParam visible rows, lParam rows to move the selection, or TWM_MOVEFIRST/TWM_MOVELAST;
                              // thumb, or -1 when the selection did not move
  TWM_HEADER,                 // wParam the column whose COLUMNMODE_HEADERMSG title was clicked
  TWM_FOLLOW,                 // double click: arguments as TWM_CLICK; 1 handled
  TWM_CPULAYOUT,              // CPU window only
  TWM_CPUFOCUS,               // CPU window only: lParam the pane to focus
  TWM_SHOWFILE,               // broadcast: wParam the query, lParam file name; TWM_CLAIMED when a window took it
  TWM_CLOSING,                // broadcast at the main window's destruction: each open window sets its restore bit
  TWM_REDRAW,                 // broadcast: repaint; wParam bit 0 after the options changed
  TWM_MEMCHANGED,             // broadcast after a write to the debuggee: wParam start, lParam end (exclusive)
  TWM_CPUCHANGED,             // broadcast when the CPU window changed thread or addresses
  TWM_BPCHANGED,              // broadcast when breakpoints or names changed
  TWM_HOVER,                  // main loop to the main frame: mouse position as for WM_MOUSEMOVE (0 clears the hint)
  TWM_KEY,                    // a forwarded WM_KEYDOWN: wParam virtual key, lParam Ctrl*65536 + Shift; 1 handled
  TWM_SYSKEY,                 // a forwarded WM_SYSKEYDOWN, arguments as TWM_KEY
} Tablemessage;

enum {
  TWM_CLAIMED = 0x1234,        // the reply that claims a broadcast message
  TWM_MOVEFIRST = 0x7FFFFFFF,  // TWM_MOVE to the first row in display direction
  TWM_MOVELAST = 0x7FFFFFFE,   // TWM_MOVE to the last row
};

// Ids of the framework's context-menu items. Owners keep their own items outside TABLEMENU_FIRST .. TABLEMENU_LAST;
// Tablefunction returns the "Font (all)" and "Colors (all)" ids to the owner.
enum {
  TABLEMENU_FIRST = 640,
  TABLEMENU_SORTBY = 640,        // + column
  TABLEMENU_SHOWBAR = 664,
  TABLEMENU_HIDEBAR = 665,
  TABLEMENU_SHOWHSCROLL = 666,
  TABLEMENU_HIDEHSCROLL = 667,
  TABLEMENU_DEFAULTCOLUMNS = 668,
  TABLEMENU_WIDECOLUMNS = 669,
  TABLEMENU_COPYLINE = 670,
  TABLEMENU_COPYTABLE = 671,
  TABLEMENU_FONT = 672,          // + font index
  TABLEMENU_COLOURS = 688,       // + colour scheme index
  TABLEMENU_HIGHLIGHTING = 696,  // + highlighting scheme index
  TABLEMENU_TOPMOST = 704,
  TABLEMENU_COPYCOLUMN = 712,    // + column
  TABLEMENU_FONTALL = 736,       // + font index; returned to the owner
  TABLEMENU_COLOURSALL = 752,    // + colour scheme index; returned to the owner
  TABLEMENU_LAST = 767,
};

// Columns of Copytabletoclipboard besides a column index.
enum {
  COPY_WHOLETABLE = -2,
  COPY_WHOLELINE = -1,
};

// Modes of Selectandscroll.
enum {
  SCROLLTO_TOP = 0,      // the row becomes the first shown
  SCROLLTO_MIDDLE = 1,   // the row is centred
  SCROLLTO_NEAREST = 2,  // scroll as little as brings the row into view
};

// Registers a window class for table windows (double clicks, 32 extra window bytes, the icon from the program's
// resources; icon NULL or empty: none). 0 when registered or already registered, -1 on failure.
KARVETH_API int Registerkxclass(const char* classname, const char* iconname, WNDPROC windowproc);
// Creates the MDI child of a table with its saved appearance, columns and placement (kept under the class name with
// TABLEMODE_CLASSKEY, else under the title) and stores it in the record. `rows` and `columns` size a window that has
// no saved placement; a NULL title is the class name. NULL for a NULL record or class name, or when creation fails.
KARVETH_API HWND Newtablewindow(Tablewindow* table, int rows, int columns, const char* classname, const char* title);
// Activates the table's window when it is open; otherwise opens it as Newtablewindow does, with the default font,
// colours and scroll bar. The owner fills mode, columns, titles and default widths before.
KARVETH_API HWND Quicktablewindow(Tablewindow* table, int rows, int columns, const char* classname,
                                  const char* title);
// Sets the column widths in pixels from the default widths in characters of the bar's font.
KARVETH_API void Defaultbar(Columnbar* bar);
// Asks the MDI client to destroy a child.
KARVETH_API void Destroymdichild(HWND window);
// Sends a message to every MDI child until one replies TWM_CLAIMED; returns the last reply (0 without children).
KARVETH_API LRESULT Broadcast(UINT message, WPARAM wparam, LPARAM lparam);
// Puts rows on the clipboard as text: the whole table (COPY_WHOLETABLE), the selected line (COPY_WHOLELINE) or one
// cell of the selected line. The cells come from the record's draw callback.
KARVETH_API void Copytabletoclipboard(HWND window, Tablewindow* table, int column);
// A copy of a clipboard block of UTF-16 text in the ANSI code page, or NULL.
KARVETH_API HANDLE Makeansiclipcopy(HANDLE unicodeblock);

// Paints a table in answer to WM_PAINT and remembers the callback in the record. Returns the result of ending the
// paint.
KARVETH_API int Painttable(HWND window, Tablewindow* table, Drawcallback* drawcallback);
// The common handling of a table window's input and the default meaning of the table messages. 0 for a NULL record
// or window and for messages that it does not handle.
KARVETH_API LRESULT Tablefunction(Tablewindow* table, HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Selects a display row and scrolls it into view by a SCROLLTO_ mode, without repainting. Nothing for a row without
// item or in a TABLEMODE_NODATA table.
KARVETH_API void Selectandscroll(Tablewindow* table, int row, int mode);
// The screen point at the top-left corner of the selected row's cell in a column, where a dialog about the row goes.
// Both outputs are -1 first. 0, or -1 without record or window, in TABLEMODE_NODATA tables or when both are NULL.
KARVETH_API int Gettableselectionxy(Tablewindow* table, int column, int* x, int* y);
// Shift and Ctrl of a key message: the live key states for WM_KEYDOWN and WM_SYSKEYDOWN, the forwarded states for
// TWM_KEY and TWM_SYSKEY. Either output may be NULL.
KARVETH_API void Getkeymodifiers(UINT message, LPARAM lparam, int* shift, int* ctrl);

KARVETH_END
