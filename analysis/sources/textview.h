// What the source window and the text windows share: a table window without data whose rows are the lines of a
// text file, with its drawing, scrolling, selection, search and line jumps.
#pragma once

#include <vector>

#include "analysis/sources/cache.h"
#include "karveth/sources.h"
#include "karveth/table.h"

struct Sourceview {
  Tablewindow table{};  // first, so that the table that the framework hands to callbacks is the view
  Sourcetext file{};    // the text window's own copy; the source window's copy of a cache entry
  bool sourcewindow = false;
  uint32_t rangestart = 0;  // the code range of the shown source module (source window)
  uint32_t rangeend = 0xFFFFFFFF;
  int32_t topline = 0;
  uint32_t selfirst = 0;  // selected lines [selfirst, selend)
  uint32_t selend = 1;
  uint32_t foundline = 0;  // the text found last, highlighted while the columns differ
  int32_t foundfirst = 0;
  int32_t foundend = 0;
  uint32_t anchor = 0;       // the fixed end of a selection extended with Shift
  bool findprefix = false;   // Ctrl+Q was pressed: F finds
  std::vector<uint8_t> marks;  // a mark per visible row, made at the start of each paint (source window)
  int markedrows = 0;
};

// The source window's view; the window is open while its table's window is set.
extern Sourceview gSourcewindow;

// The view's text, valid for this moment: the source window reloads its file when the cache released it.
const Sourcetext& Viewtext(Sourceview& view);
// Scrolls so that the line and column are visible. 0, or -1 for NULL.
int Scrolltoline(Sourceview* view, uint32_t line, int column);
// Searches the view for text: asks for it unless `next` and a search text exists. 0 found, -1 cancelled or not found.
int Findsourcetext(Sourceview* view, int next, int x, int y);
// The draw callback of both windows.
int Drawsourceline(char* text, char* mask, int* flags, void* item, int column);
// Sets up the table of a view the first time it opens.
void Setupview(Sourceview& view, int linewidth, uint32_t mode);
// The keys that both windows share; true when the key was used.
bool Commonkey(HWND window, Sourceview& view, WPARAM key, int shift, int ctrl);
// Adds the items that both windows share to a context menu.
void Addcommonmenuitems(HMENU menu, Sourceview& view);
// Runs a shared menu item; true when it was one.
bool Commonmenucommand(HWND window, Sourceview& view, UINT command);
// The messages of both windows that are not keys, menus or paints. `handled` tells whether the message was one.
LRESULT Viewmessage(Sourceview& view, HWND window, UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
// The screen point for a dialog about the selection.
POINT Viewdialogpoint(Sourceview& view);

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
// Opens a window on a text file: "File <path>". NULL when the file cannot be loaded or the window made.
HWND Createtextfilewindow(const char* path);
KARVETH_END
