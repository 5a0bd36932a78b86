// The two options dialogs, "Debugging options" and "Appearance": one template whose pages are built at run time from
// a table of rows, each row one control bound to an option's global variable. A change is written into the variable
// at once, so every window repaints with it while the dialog is open; "Undo" and "Cancel" put back the values the
// variables had when the dialog opened.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/settings/exceptionranges.h"
#include "karveth/platform.h"

// What a row makes. A radio button's value is its type minus OPTION_RADIO; a row of type OPTION_RADIO also starts a
// new control group.
enum Optionrowtype : int32_t {
  OPTION_END = 0,
  OPTION_PAGE = 1,     // a tab named by the text
  OPTION_LABEL = 2,    // static text, 2 units below the line
  OPTION_HEADING = 3,  // static text, 4 units below the line, with more room after it
  OPTION_GAP = 4,      // the width is the vertical distance; a negative one starts a column higher up
  OPTION_CHECK = 5,
  OPTION_RADIO = 6,  // 6 .. 35: the radio button of value type - 6
  OPTION_RADIOLAST = 35,
  OPTION_FONTLIST = 45,        // the user fonts' names
  OPTION_SCHEMELIST = 46,      // the colour schemes' names
  OPTION_HILITELIST = 47,      // the 5 highlighting schemes
  OPTION_HILITEEDITLIST = 48,  // highlighting schemes 1..4; the value is the selection + 1
  OPTION_LOGSIZE = 49,
  OPTION_TRACESIZE = 50,
  OPTION_LINESAFTER = 51,
  OPTION_TOOLBAR = 52,     // a check box that shows or hides the toolbar at once
  OPTION_EXCEPTIONS = 53,  // the list of custom exception ranges; the width is its height
  OPTION_ADDLAST = 54,
  OPTION_ADDRANGE = 55,
  OPTION_DELETERANGE = 56,
  OPTION_SCHEMEGRID = 57,  // colour grids of the scheme editors
  OPTION_TEXTGRID = 58,
  OPTION_BACKGRID = 59,
  OPTION_FONTDESCRIPTION = 60,
  OPTION_FONTCHANGE = 61,
  OPTION_HEIGHTLIST = 62,
  OPTION_FONTDEFAULTS = 63,
  OPTION_SCHEMEDEFAULTS = 64,
  OPTION_HILITEDEFAULTS = 65,
  OPTION_RENAMEFONT = 66,
  OPTION_RENAMESCHEME = 67,
  OPTION_RENAMEHILITE = 68,
  OPTION_SSE = 69,       // only where the processor has SSE
  OPTION_HARDBP = 70,    // only where hardware breakpoints work
  OPTION_REBUILD = 71,   // a check box whose change rebuilds the page
  OPTION_NTONLY = 72,    // enabled on the NT platform only
  OPTION_OPERANDS = 73,  // "Highlight operands:"
  OPTION_PATH = 74,      // an edit box of a path
  OPTION_BROWSE = 75,    // the folder browser for the path row before it; the text is its title
};

struct Optionrow {
  int32_t type;   // Optionrowtype
  int32_t x;      // dialog units from the left of the page
  int32_t width;  // dialog units; for a gap its vertical distance
  const char* text;
  int* variable;  // NULL for rows without a value
  char* path;     // OPTION_PATH: the PATHLEN text it edits
};

enum Optionskind {
  OPTIONS_DEBUGGING = 0,
  OPTIONS_APPEARANCE = 1,
};

enum {
  OPTIONS_FIRSTCONTROL = 3810,  // control id of row i of the table: 3810 + i
  OPTIONS_TAB = 3801,
  OPTIONS_SWITCH = 3802,
  OPTIONS_UNDO = 3803,
};

// The rows of a dialog, its page rows included, without the end row.
std::span<const Optionrow> Optionstable(int kind);
// The radio-button value of a row, -1 for other rows.
int Radiovalue(const Optionrow& row);

// Texts of the drop-down lists.
std::span<const char* const> Logsizetexts();
std::span<const char* const> Tracesizetexts(bool logcommands);
std::span<const char* const> Linesaftertexts();

// The text of one custom exception range in the options list: a single code with its name, or "first .. last".
std::string Exceptionrangetext(const Exceptionrange& range);

// The size index to offer for a buffer of unit << index bytes when only `freebytes` of page file are free: the
// index itself when the buffer is below 2 MB or fits with 4 MB to spare; else the smallest i below the index whose
// next size, unit << (i + 1), reaches the limit (free - 4 MB, at least 2 MB), or the index when there is none.
int Proposedsizeindex(uint32_t unit, int index, uint64_t freebytes);

// Runs "Debugging options" (0) or "Appearance" (1), and after the switch button the other one, until a dialog ends
// otherwise.
int Optionsdialog(int kind);
// Sorts and merges the custom exception ranges; with a list box, refills it keeping the selected line.
int Sortexceptionranges(Exceptionrange* ranges, int count, HWND listbox);
// The size index to use for a buffer of unit << index bytes, asking the user to take less when memory is short.
int Checkmemorysize(uint32_t unit, int index, const char* buffername);
// The range dialog of the options: appends one range to gExceptionranges after OK. 0 after OK, -1 after Cancel.
int Addexceptionrange(HWND owner, uint32_t code);
