// What every modal dialog does alike: where it opens, which font its text boxes take, how it passes on the key that
// opened it, how a combo box shows its history, and the red line that shows input errors.
#pragma once

#include <span>
#include <string>

#include "karveth/platform.h"

// The owner of the program's dialogs.
HWND Dialogowner();
// Moves the dialog next to the screen point given to its opener, with the metrics of the font index.
void Placedialog(HWND dialog, int font);
// The screen point of the opener, set for the dialog about to run and kept across dialogs that nest.
struct Dialogpoint {
  Dialogpoint(int x, int y);
  ~Dialogpoint();
  Dialogpoint(const Dialogpoint&) = delete;
  Dialogpoint& operator=(const Dialogpoint&) = delete;
  int previousx, previousy;
};
// The font index that a text box takes for the caller's font: the template's (-1), the caller's or the specified
// one; with `limit` a font taller than 16 pixels gives way to font 0.
int Dialogfontindex(int callerfont, bool limit = true);
// Gives the control the font of Dialogfontindex, and a combo or list box its line height.
void Applydialogfont(HWND control, int callerfont, bool limit = true);
// Gives the control the font of the index (nothing for -1), and a combo or list box its line height.
void Applyfontindex(HWND control, int font);
// A font index that gives way to font 0 when taller than the templates' text boxes allow.
int Limitedfont(int font);
// Fills a combo box's list with the history of the name type and makes it a 255-character extended combo box.
void Fillhistory(HWND combo, int nametype, int limit = TEXTLEN - 1);
// Readies the dialog's history combo box: the font of Dialogfontindex, the history of the name type, and the focus.
HWND Preparehistorycombo(HWND dialog, int id, int callerfont, int nametype);
// Shows the text in a combo box's edit field, selected whole, so that typing replaces it.
void Settextselected(HWND combo, const char* text);
// Posts a first character to the control, as if the user typed it there.
void Postfirstchar(HWND control, int firstchar);
// The text of a control.
std::string Controltext(HWND dialog, int id);
// The state record of a dialog: the pointer given at its creation, kept in the dialog's user data from
// WM_INITDIALOG on; NULL before.
template <typename State>
State* Dialogstate(HWND dialog, UINT message, LPARAM lparam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrA(dialog, DWLP_USER, lparam);
  return reinterpret_cast<State*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// The red line of a dialog: answers WM_CTLCOLORSTATIC for it, drawing in red on the button face once `active`.
struct Redline {
  Redline();
  ~Redline();
  Redline(const Redline&) = delete;
  Redline& operator=(const Redline&) = delete;
  // The brush for WM_CTLCOLORSTATIC of the line, or 0 for other controls.
  INT_PTR Colour(HDC dc, HWND control, HWND dialog) const;
  void Show(HWND dialog, const char* message);
  HBRUSH brush;
  int id = 0;
  bool active = true;
};
// The reply to WM_CTLCOLORSTATIC in a dialog with a red line: the line's brush, or 0 for the other controls.
INT_PTR Redlinecolour(const Redline& line, HWND dialog, WPARAM wparam, LPARAM lparam);
// Removes a control that the dialog does not offer; when it had its row to itself, the controls below move up and
// the dialog shrinks, so that no gap is left.
void Removecontrolrow(HWND dialog, int id);
// Sets or reads a check box.
void Setcheck(HWND dialog, int id, int checked);
int Ischecked(HWND dialog, int id);
// A check box that mirrors an option, written at once when clicked.
struct Checkbinding {
  int id;
  int* option;
  bool inverted = false;  // the box says "Case sensitive" for an "ignore case" option
};
// Ticks the boxes as their options stand.
void Showcheckboxes(HWND dialog, std::span<const Checkbinding> boxes);
// Writes the option of the box that the WM_COMMAND message reports clicked.
void Followcheckboxes(HWND dialog, WPARAM wparam, std::span<const Checkbinding> boxes);
