// The options dialogs: a tab control whose pages are made from the option tables, one control a row, each change
// written into its variable at once.
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/path.h"
#include "base/text.h"
#include "engine/lowlevel/cpufeatures.h"
#include "engine/session/runstate.h"
#include "engine/settings/options.h"
#include "engine/settings/profile.h"
#include "engine/settings/settings.h"
#include "engine/startup/startup.h"
#include "framework/frame/frame.h"
#include "framework/options/options.h"
#include "framework/schemes/editors.h"
#include "framework/schemes/schemes.h"
#include "framework/schemes/schemesgdi.h"
#include "framework/texthelpers/folderbrowser.h"
#include "karveth/frame.h"
#include "karveth/run.h"
#include "resources/dialogs/options.h"

namespace {

constexpr char kPositionsection[] = "System";
constexpr char kPositionkey[] = "Options position";
constexpr int kSwitchsize = 21;  // pixels of the icon button
constexpr int kSwitchfrombottom = 23;
constexpr int kButtonstrip = 16;  // dialog units below the tab control
constexpr int kFirstline = 9;     // dialog units from the top of the page to its first row
constexpr int kRowheight = 12;
constexpr int kRowstep = 12;
constexpr int kListheight = 100;  // a drop-down list with its list shown
constexpr int kLineslistheight = 150;
constexpr int kExceptionlistwidth = 154;
constexpr int kDescriptionheight = 58;
constexpr int kRenameheight = 13;
constexpr int kButtonheight = 14;
constexpr int kHeadingstep = 17;
constexpr int kButtonstep = 16;
constexpr int kBrowsestep = 18;
constexpr int kDescriptionstep = 63;
constexpr int kGridrow = 18;  // dialog units a row of colour cells takes
constexpr int kGridmargin = 6;

// What the variables held when the dialog opened, for "Undo" and "Cancel".
struct Savedstate {
  std::vector<int> values;  // one per row of the table
  LOGFONTA logfonts[USERFONTS];
  int32_t heightadjust[USERFONTS];
  char fontnames[USERFONTS][SCHEMENAMELEN];
  Colourscheme schemes[COLOURSCHEMES];
  char schemenames[COLOURSCHEMES][SCHEMENAMELEN];
  Syntaxscheme syntax[SYNTAXSCHEMES];
  char syntaxnames[SYNTAXSCHEMES][SCHEMENAMELEN];
  char uddpath[PATHLEN];
  char pluginpath[PATHLEN];
  Exceptionrange ranges[MAXEXCEPTIONRANGES];
  int rangecount;
};

struct Optionsstate {
  int kind = OPTIONS_DEBUGGING;
  std::span<const Optionrow> table;
  int page = 0;  // index among the page rows
  HWND dialog = nullptr;
  HWND tab = nullptr;
  WNDPROC tabproc = nullptr;
  HWND exceptionlist = nullptr;  // NULL while its page is not shown
  WNDPROC exceptionlistproc = nullptr;
  HFONT font = nullptr;
  HICON icon = nullptr, othericon = nullptr;
  Savedstate saved;
};
Optionsstate gOptions;

int& Lastcard(int kind) { return kind == OPTIONS_APPEARANCE ? gLastappearancecard : gLastoptionscard; }

int Pagecount(std::span<const Optionrow> table) {
  return static_cast<int>(
      std::count_if(table.begin(), table.end(), [](const Optionrow& row) { return row.type == OPTION_PAGE; }));
}

// The rows of the current page: [first, end).
std::pair<int, int> Pagerows(int page) {
  const int count = static_cast<int>(gOptions.table.size());
  int first = -1, seen = -1;
  for (int i = 0; i < count; i++) {
    if (gOptions.table[i].type != OPTION_PAGE) continue;
    if (++seen == page) {
      first = i + 1;
      break;
    }
  }
  if (first < 0) return {0, 0};
  int end = first;
  while (end < count && gOptions.table[end].type != OPTION_PAGE) end++;
  return {first, end};
}

void Saveall() {
  Savedstate& saved = gOptions.saved;
  saved.values.assign(gOptions.table.size(), 0);
  for (size_t i = 0; i < gOptions.table.size(); i++)
    if (gOptions.table[i].variable) saved.values[i] = *gOptions.table[i].variable;
  std::copy(std::begin(gLogfonts), std::end(gLogfonts), saved.logfonts);
  std::copy(gHeightadjust, gHeightadjust + USERFONTS, saved.heightadjust);
  std::memcpy(saved.fontnames, gFontnames, sizeof(saved.fontnames));
  std::copy(std::begin(gSchemes), std::end(gSchemes), saved.schemes);
  std::memcpy(saved.schemenames, gSchemenames, sizeof(saved.schemenames));
  std::copy(std::begin(gSyntax), std::end(gSyntax), saved.syntax);
  std::memcpy(saved.syntaxnames, gSyntaxnames, sizeof(saved.syntaxnames));
  Copytext(saved.uddpath, gUddpath);
  Copytext(saved.pluginpath, gPluginpath);
  std::copy(std::begin(gExceptionranges), std::end(gExceptionranges), saved.ranges);
  saved.rangecount = gExceptionrangecount;
}

void Restoreall() {
  const Savedstate& saved = gOptions.saved;
  for (size_t i = 0; i < gOptions.table.size() && i < saved.values.size(); i++)
    if (gOptions.table[i].variable) *gOptions.table[i].variable = saved.values[i];
  std::copy(std::begin(saved.schemes), std::end(saved.schemes), gSchemes);
  std::memcpy(gSchemenames, saved.schemenames, sizeof(saved.schemenames));
  std::copy(std::begin(saved.syntax), std::end(saved.syntax), gSyntax);
  std::memcpy(gSyntaxnames, saved.syntaxnames, sizeof(saved.syntaxnames));
  std::memcpy(gFontnames, saved.fontnames, sizeof(saved.fontnames));
  Copytext(gUddpath, saved.uddpath);
  Copytext(gPluginpath, saved.pluginpath);
  std::copy(std::begin(saved.ranges), std::end(saved.ranges), gExceptionranges);
  gExceptionrangecount = saved.rangecount;
  for (int i = 0; i < USERFONTS; i++) {
    if (std::memcmp(&gLogfonts[i], &saved.logfonts[i], sizeof(LOGFONTA)) == 0) continue;
    if (const HFONT font = Createuserfont(saved.logfonts[i])) {
      if (gFonts[i]) DeleteObject(gFonts[i]);
      gFonts[i] = font;
      gLogfonts[i] = saved.logfonts[i];
    }
  }
  for (int i = 0; i < USERFONTS; i++) {
    gHeightadjust[i] = saved.heightadjust[i];
    Measurefont(i);
  }
  Showtoolbar(gShowtoolbar);
  Repaintwindows();
}

// Dialog units and pixels of the options dialog.
struct Units {
  int x4, y8;  // pixels of 4 horizontal and 8 vertical units
  int Px(int units) const { return MulDiv(units, x4, 4); }
  int Py(int units) const { return MulDiv(units, y8, 8); }
  int Ux(int pixels) const { return MulDiv(pixels, 4, x4); }
  int Uy(int pixels) const { return MulDiv(pixels, 8, y8); }
};
Units Dialogunits() {
  RECT rect{0, 0, 4, 8};
  MapDialogRect(gOptions.dialog, &rect);
  return {std::max<int>(rect.right, 1), std::max<int>(rect.bottom, 1)};
}

void Addstrings(HWND combo, std::span<const char* const> texts) {
  for (const char* text : texts) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// The entries of a drop-down list and the entry that shows the row's value.
int Filllist(HWND combo, const Optionrow& row) {
  int selection = row.variable ? *row.variable : 0;
  switch (row.type) {
    case OPTION_FONTLIST:
      for (int i = 0; i < USERFONTS && gFonts[i]; i++)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(gFontnames[i]));
      break;
    case OPTION_SCHEMELIST:
      for (int i = 0; i < COLOURSCHEMES && gSchemenames[i][0]; i++)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(gSchemenames[i]));
      break;
    case OPTION_HILITELIST:
      for (int i = 0; i < SYNTAXSCHEMES; i++)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(gSyntaxnames[i]));
      break;
    case OPTION_HILITEEDITLIST:
      for (int i = 1; i < SYNTAXSCHEMES; i++)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(gSyntaxnames[i]));
      selection = std::max(selection, 1) - 1;
      break;
    case OPTION_LOGSIZE: Addstrings(combo, Logsizetexts()); break;
    case OPTION_TRACESIZE: Addstrings(combo, Tracesizetexts(gLogtracecommands != 0)); break;
    case OPTION_LINESAFTER: Addstrings(combo, Linesaftertexts()); break;
    case OPTION_HEIGHTLIST:
      for (int adjust = -HEIGHTADJUST_LIMIT; adjust <= HEIGHTADJUST_LIMIT; adjust++)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Heightadjusttext(adjust).c_str()));
      selection = Editedheightadjust() + HEIGHTADJUST_LIMIT;
      break;
  }
  return selection;
}

bool Islist(int type) { return (type >= OPTION_FONTLIST && type <= OPTION_LINESAFTER) || type == OPTION_HEIGHTLIST; }
bool Ischeckbox(int type) {
  return type == OPTION_CHECK || type == OPTION_TOOLBAR || (type >= OPTION_SSE && type <= OPTION_OPERANDS);
}
bool Isbutton(int type) {
  return (type >= OPTION_ADDLAST && type <= OPTION_DELETERANGE) || type == OPTION_FONTCHANGE ||
         (type >= OPTION_FONTDEFAULTS && type <= OPTION_HILITEDEFAULTS) || type == OPTION_BROWSE;
}
bool Isgrid(int type) { return type >= OPTION_SCHEMEGRID && type <= OPTION_BACKGRID; }

// Operand-kind buttons of the highlighting page follow "Highlight operands:" and are off while it is.
bool Isoperandbutton(const Optionrow& row) {
  return row.variable == &gEditelement && Radiovalue(row) > EDITELEMENT_OPERANDFLAG;
}

// A check box whose feature is missing: its text in place of the row's, and whether its option is forced off.
const char* Missingfeature(const Optionrow& row) {
  if (row.type == OPTION_SSE && !(gCpufeatures & CPUFEATURE_SSE)) return "Processor doesn't support SSE instructions";
  if (row.type == OPTION_HARDBP && !gHardbpsupported) return "OS doesn't support hardware breakpoints";
  return nullptr;
}

LRESULT CALLBACK Exceptionlistproc(HWND list, UINT message, WPARAM wparam, LPARAM lparam);

void Refillexceptions() {
  gExceptionrangecount = Sortexceptionranges(gExceptionranges, gExceptionrangecount, gOptions.exceptionlist);
}

HWND Makecontrol(const char* windowclass, const char* text, DWORD style, DWORD exstyle, int index, int x, int y,
                 int width, int height) {
  HWND control = CreateWindowExA(
      exstyle, windowclass, text ? text : "", WS_CHILD | WS_VISIBLE | style, x, y, width, height, gOptions.tab,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(OPTIONS_FIRSTCONTROL + index)), GetModuleHandleA(nullptr), nullptr);
  if (control) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(gOptions.font), FALSE);
  return control;
}

// Where the next row of a page goes, in dialog units.
struct Pagecursor {
  int left;        // of the page
  int line;        // the running line
  int besideline;  // top of a control placed beside the row before it
};

// Makes the control of row `i` and moves the cursor past it.
void Makerow(int i, const Units& units, Pagecursor& cursor) {
  const Optionrow& row = gOptions.table[i];
  int& line = cursor.line;
  int& besideline = cursor.besideline;
  const int x = units.Px(cursor.left + row.x + 8), width = units.Px(row.width);
  auto place = [&](const char* windowclass, const char* text, DWORD style, DWORD exstyle, int top, int height) {
    return Makecontrol(windowclass, text, style, exstyle, i, x, units.Py(top), width, units.Py(height));
  };
  if (row.type == OPTION_GAP) {
    line += row.width;
  } else if (row.type == OPTION_LABEL || row.type == OPTION_HEADING) {
    const int top = line + (row.type == OPTION_LABEL ? 2 : 4);
    place("Static", row.text, SS_LEFT | SS_NOPREFIX, 0, top, 10);
    besideline = top - 2;
    line += row.type == OPTION_LABEL ? kRowstep : kHeadingstep;
  } else if (Radiovalue(row) >= 0) {
    const DWORD group = row.type == OPTION_RADIO ? WS_GROUP : 0;
    HWND button = place("Button", row.text, BS_RADIOBUTTON | WS_TABSTOP | group, 0, line, kRowheight);
    const bool disabled = Isoperandbutton(row) && !Operandsedited();
    SendMessageA(button, BM_SETCHECK, !disabled && *row.variable == Radiovalue(row) ? BST_CHECKED : BST_UNCHECKED, 0);
    if (disabled) EnableWindow(button, FALSE);
    besideline = line - 1;
    line += kRowstep;
  } else if (Ischeckbox(row.type)) {
    const char* missing = Missingfeature(row);
    HWND box = place("Button", missing ? missing : row.text, BS_CHECKBOX | WS_TABSTOP, 0, line, kRowheight);
    int checked = row.variable ? *row.variable : 0;
    if (missing) {
      *row.variable = 0;
      checked = 0;
      EnableWindow(box, FALSE);
    } else if (row.type == OPTION_NTONLY && gPlatform != PLATFORM_NT) {
      checked = 0;
      EnableWindow(box, FALSE);
    } else if (row.type == OPTION_OPERANDS) {
      checked = Operandsedited();
    }
    SendMessageA(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    besideline = line - 1;
    line += kRowstep;
  } else if (Islist(row.type)) {
    const int height = row.type == OPTION_LINESAFTER ? kLineslistheight : kListheight;
    HWND combo = place("ComboBox", nullptr, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, besideline, height);
    SendMessageA(combo, CB_SETCURSEL, Filllist(combo, row), 0);
  } else if (row.type == OPTION_EXCEPTIONS) {
    gOptions.exceptionlist =
        Makecontrol("ListBox", nullptr, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE,
                    i, x, units.Py(line + 3), units.Px(kExceptionlistwidth), units.Py(row.width));
    gOptions.exceptionlistproc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(gOptions.exceptionlist, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Exceptionlistproc)));
    Refillexceptions();
  } else if (Isbutton(row.type)) {
    const bool browse = row.type == OPTION_BROWSE;
    HWND button = place("Button", browse ? "Browse" : row.text, BS_PUSHBUTTON | WS_TABSTOP, 0, browse ? line : line + 4,
                        browse ? kRowheight : kButtonheight);
    if (row.type == OPTION_ADDLAST && gLastexception == 0) EnableWindow(button, FALSE);
    line += browse ? kBrowsestep : kButtonstep;
  } else if (row.type >= OPTION_RENAMEFONT && row.type <= OPTION_RENAMEHILITE) {
    place("Button", row.text, BS_PUSHBUTTON | WS_TABSTOP, 0, besideline, kRenameheight);
  } else if (row.type == OPTION_FONTDESCRIPTION) {
    place("Static", Editedfontdescription().c_str(), SS_LEFT | SS_NOPREFIX, WS_EX_CLIENTEDGE, line, kDescriptionheight);
    line += kDescriptionstep;
  } else if (Isgrid(row.type)) {
    Registercolourgrid();
    const int rows = Gridrows(row.type);
    int gridwidth = width, gridheight = units.Py(rows * kGridrow + kGridmargin);
    Fitcolourgrid(row.type, gridwidth, gridheight);
    HWND grid =
        Makecontrol(kColourgridclass, nullptr, 0, WS_EX_CLIENTEDGE, i, x, units.Py(line), gridwidth, gridheight);
    SetWindowLongA(grid, 0, row.type);
    InvalidateRect(grid, nullptr, TRUE);
    line += rows * kGridrow + kGridmargin;
  } else if (row.type == OPTION_PATH) {
    HWND edit = place("Edit", row.path, ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, line, kRowheight);
    SendMessageA(edit, EM_LIMITTEXT, PATHLEN - 1, 0);
  }
}

void Buildpage() {
  gOptions.page = std::max(0, TabCtrl_GetCurSel(gOptions.tab));
  SendMessageA(gOptions.dialog, WM_SETREDRAW, FALSE, 0);
  for (size_t i = 0; i < gOptions.table.size(); i++) {
    if (HWND control = GetDlgItem(gOptions.tab, OPTIONS_FIRSTCONTROL + static_cast<int>(i))) DestroyWindow(control);
  }
  gOptions.exceptionlist = nullptr;

  const Units units = Dialogunits();
  RECT area;
  GetClientRect(gOptions.tab, &area);
  TabCtrl_AdjustRect(gOptions.tab, FALSE, &area);
  const int top = units.Uy(area.top) + kFirstline;
  Pagecursor cursor{units.Ux(area.left), top, top};
  const auto [first, end] = Pagerows(gOptions.page);
  for (int i = first; i < end; i++) Makerow(i, units, cursor);
  SendMessageA(gOptions.dialog, WM_SETREDRAW, TRUE, 0);
  RedrawWindow(gOptions.dialog, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// Checks the paths of the "Directories" page; false keeps the dialog open.
bool Directoryexists(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
bool Pathexists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// The drive and directory of a path, without a trailing backslash.
std::string Directorypart(const char* path) {
  std::string folder(Folderof(path));
  while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/') && folder[folder.size() - 2] != ':')
    folder.pop_back();
  return folder;
}

// Owned by the options dialog, which stays open after most answers and must get the keyboard back.
int Ask(const char* text, const char* title, UINT buttons) {
  return MessageBoxA(gOptions.dialog ? gOptions.dialog : gMainwindow, text, title, buttons | MB_ICONERROR);
}

bool Offerdirectory(char* path, const char* kind) {
  const std::string folder = Directorypart(path);
  char text[2 * PATHLEN + 128];
  std::snprintf(text, sizeof(text), "%s path '%s' is not a directory. Do you want to use directory '%s' instead?", kind,
                path, folder.c_str());
  if (Ask(text, "Not a directory", MB_YESNO) != IDYES) return false;
  Copytext(std::span(path, PATHLEN), folder);
  return true;
}

bool Checkpaths() {
  char text[PATHLEN + 128];
  if (!Pathexists(gUddpath)) {
    std::snprintf(text, sizeof(text), "UDD directory '%s' doesn't exist. Create it?", gUddpath);
    if (Ask(text, "Directory absent", MB_YESNO) != IDYES) {
      Copytext(gUddpath, gOptions.saved.uddpath);
      return false;
    }
    if (!CreateDirectoryA(gUddpath, nullptr)) {
      std::snprintf(text, sizeof(text), "Unable to create directory '%s'. Please specify different name.", gUddpath);
      Ask(text, "Unable to create directory", MB_OK);
      return false;
    }
  } else if (!Directoryexists(gUddpath) && !Offerdirectory(gUddpath, "UDD")) {
    return false;
  }
  if (!Pathexists(gPluginpath)) {
    std::snprintf(text, sizeof(text), "Plugin directory '%s' doesn't exist. Please select another direcory.",
                  gPluginpath);
    Ask(text, "Directory absent", MB_OK);
    Copytext(gPluginpath, gOptions.saved.pluginpath);
    return false;
  }
  if (!Directoryexists(gPluginpath) && !Offerdirectory(gPluginpath, "Plugin")) return false;
  return true;
}

// What a control of row `index` does when the user changes it; true when the page must be rebuilt.
bool Changerow(int index, HWND control, int notification) {
  const Optionrow& row = gOptions.table[index];
  const bool clicked = notification == BN_CLICKED;
  if (Ischeckbox(row.type) && clicked) {
    const int checked = SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 0 : 1;  // BS_CHECKBOX: toggle
    SendMessageA(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    if (row.type == OPTION_OPERANDS) return Editscheme(gOptions.dialog, row.type, checked);
    if (row.variable) *row.variable = checked;
    if (row.type == OPTION_TOOLBAR) Showtoolbar(gShowtoolbar);
    return row.type == OPTION_REBUILD;
  }
  if (Radiovalue(row) >= 0 && clicked) {
    *row.variable = Radiovalue(row);
    const auto [first, end] = Pagerows(gOptions.page);
    for (int i = first; i < end; i++) {
      const Optionrow& other = gOptions.table[i];
      if (Radiovalue(other) < 0 || other.variable != row.variable) continue;
      SendDlgItemMessageA(gOptions.tab, OPTIONS_FIRSTCONTROL + i, BM_SETCHECK,
                          Radiovalue(other) == *row.variable ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    // The colour grids show the role or word now chosen.
    for (int i = first; i < end; i++)
      if (Isgrid(gOptions.table[i].type))
        InvalidateRect(GetDlgItem(gOptions.tab, OPTIONS_FIRSTCONTROL + i), nullptr, FALSE);
    return false;
  }
  if (Islist(row.type) && (notification == CBN_SELCHANGE || notification == CBN_CLOSEUP)) {
    // While the list is dropped the selection only moves; it is taken when the list closes, so that a rebuild of
    // the page does not take the list away under the user's keys.
    if (notification == CBN_SELCHANGE && SendMessageA(control, CB_GETDROPPEDSTATE, 0, 0)) return false;
    const int selection = static_cast<int>(SendMessageA(control, CB_GETCURSEL, 0, 0));
    if (selection < 0) return false;
    if (row.type == OPTION_HEIGHTLIST) {
      if (selection == Editedheightadjust() + HEIGHTADJUST_LIMIT) return false;
      return Editscheme(gOptions.dialog, row.type, selection);
    }
    const int value = row.type == OPTION_HILITEEDITLIST ? selection + 1 : selection;
    if (*row.variable == value) return false;
    *row.variable = value;
    return gOptions.kind == OPTIONS_APPEARANCE || row.type == OPTION_HILITEEDITLIST;
  }
  if (row.type == OPTION_PATH && notification == EN_CHANGE) {
    GetWindowTextA(control, row.path, PATHLEN);
    return false;
  }
  if (!clicked) return false;
  switch (row.type) {
    case OPTION_ADDLAST:
    case OPTION_ADDRANGE:
      Addexceptionrange(gOptions.dialog, row.type == OPTION_ADDLAST ? gLastexception : 0);
      Refillexceptions();
      return false;
    case OPTION_DELETERANGE: {
      const int line =
          gOptions.exceptionlist ? static_cast<int>(SendMessageA(gOptions.exceptionlist, LB_GETCURSEL, 0, 0)) : -1;
      if (line < 0 || line >= gExceptionrangecount) return false;
      std::copy(gExceptionranges + line + 1, gExceptionranges + gExceptionrangecount, gExceptionranges + line);
      gExceptionrangecount--;
      SendMessageA(gOptions.exceptionlist, LB_SETCURSEL, line + 1, 0);
      Refillexceptions();
      return false;
    }
    case OPTION_BROWSE: {
      char* path = index > 0 ? gOptions.table[index - 1].path : nullptr;
      if (!path) return false;
      char chosen[PATHLEN];
      Copytext(chosen, path);
      if (Browsefolder(gOptions.dialog, row.text, chosen) == 0) Copytext(std::span(path, PATHLEN), chosen);
      return true;
    }
  }
  return Editscheme(gOptions.dialog, row.type, 0);
}

// The tab control draws its page in its own colour, which need not be the button face of the controls on it.
void Paintpage(HWND tab) {
  RECT area;
  GetClientRect(tab, &area);
  TabCtrl_AdjustRect(tab, FALSE, &area);
  const HDC dc = GetDC(tab);  // the tab control clips its children
  FillRect(dc, &area, gBtnfacebrush ? gBtnfacebrush : GetSysColorBrush(COLOR_BTNFACE));
  ReleaseDC(tab, dc);
}

LRESULT CALLBACK Pageproc(HWND tab, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      const LRESULT result = CallWindowProcA(gOptions.tabproc, tab, message, wparam, lparam);
      Paintpage(tab);
      return result;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(gBtnfacebrush ? gBtnfacebrush : GetSysColorBrush(COLOR_BTNFACE));
    case WM_COMMAND: {
      const int index = LOWORD(wparam) - OPTIONS_FIRSTCONTROL;
      if (index < 0 || index >= static_cast<int>(gOptions.table.size())) break;
      // A notification from a control that a rebuild has already replaced.
      if (GetDlgItem(tab, LOWORD(wparam)) != reinterpret_cast<HWND>(lparam)) return 0;
      const bool rebuild = Changerow(index, reinterpret_cast<HWND>(lparam), HIWORD(wparam));
      // A path shows in no window, and repainting them all at every typed character makes typing crawl.
      if (gOptions.table[index].type == OPTION_PATH) return 0;
      if (rebuild) {
        const bool focused = GetFocus() == reinterpret_cast<HWND>(lparam);
        Buildpage();
        if (focused) SetFocus(GetDlgItem(tab, LOWORD(wparam)));
      }
      if (gOptions.kind == OPTIONS_APPEARANCE)
        RedrawWindow(tab, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      Repaintwindows();
      return 0;
    }
  }
  return CallWindowProcA(gOptions.tabproc, tab, message, wparam, lparam);
}

LRESULT CALLBACK Exceptionlistproc(HWND list, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_KEYDOWN && (wparam == VK_INSERT || wparam == VK_DELETE)) {
    if (wparam == VK_INSERT) {
      Addexceptionrange(gOptions.dialog, 0);
    } else {
      const int line = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
      if (line >= 0 && line < gExceptionrangecount) {
        std::copy(gExceptionranges + line + 1, gExceptionranges + gExceptionrangecount, gExceptionranges + line);
        gExceptionrangecount--;
      }
    }
    Refillexceptions();
    return 0;
  }
  if (message == WM_GETDLGCODE) return DLGC_WANTARROWS | DLGC_WANTCHARS;
  return CallWindowProcA(gOptions.exceptionlistproc, list, message, wparam, lparam);
}

// Ctrl+Tab and Ctrl+Shift+Tab turn the pages, wherever the focus is in the dialog.
HHOOK gPagekeys;
LRESULT CALLBACK Pagekeyproc(int code, WPARAM wparam, LPARAM lparam) {
  const auto* message = reinterpret_cast<const MSG*>(lparam);
  if (code == MSGF_DIALOGBOX && message->message == WM_KEYDOWN && message->wParam == VK_TAB &&
      (GetKeyState(VK_CONTROL) & 0x8000) && gOptions.tab &&
      (message->hwnd == gOptions.dialog || IsChild(gOptions.dialog, message->hwnd))) {
    const int pages = Pagecount(gOptions.table);
    const int step = (GetKeyState(VK_SHIFT) & 0x8000) ? pages - 1 : 1;
    TabCtrl_SetCurSel(gOptions.tab, (TabCtrl_GetCurSel(gOptions.tab) + step) % pages);
    Buildpage();
    return 1;
  }
  return CallNextHookEx(gPagekeys, code, wparam, lparam);
}

void Restoreposition(HWND dialog) {
  if (!gRestorepositions) return;
  char text[64];
  Readprofiletext(kPositionsection, kPositionkey, "", text);
  int left = 0, top = 0;
  if (std::sscanf(text, "%i,%i", &left, &top) != 2) return;
  RECT frame;
  GetWindowRect(dialog, &frame);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  left = std::max(0, std::min<int>(left, GetSystemMetrics(SM_CXSCREEN) - width));
  top = std::max(0, std::min<int>(top, GetSystemMetrics(SM_CYSCREEN) - height));
  SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Initdialog(HWND dialog) {
  gOptions.dialog = dialog;
  gOptions.font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(gOptions.icon));
  Restoreposition(dialog);
  SetWindowTextA(dialog, gOptions.kind == OPTIONS_APPEARANCE ? "Appearance" : "Debugging options");
  RECT client;
  GetClientRect(dialog, &client);
  HWND button = CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_ICON, 2,
                                client.bottom - kSwitchfrombottom, kSwitchsize, kSwitchsize, dialog,
                                reinterpret_cast<HMENU>(OPTIONS_SWITCH), GetModuleHandleA(nullptr), nullptr);
  SendMessageA(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(gOptions.othericon));
  const Units units = Dialogunits();
  gOptions.tab = CreateWindowExA(0, WC_TABCONTROLA, "",
                                 WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TCS_MULTILINE | WS_TABSTOP,
                                 1, 0, client.right - 2, client.bottom - units.Py(kButtonstrip), dialog,
                                 reinterpret_cast<HMENU>(OPTIONS_TAB), GetModuleHandleA(nullptr), nullptr);
  SendMessageA(gOptions.tab, WM_SETFONT, reinterpret_cast<WPARAM>(gOptions.font), FALSE);
  gOptions.tabproc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(gOptions.tab, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Pageproc)));
  int page = 0;
  for (const Optionrow& row : gOptions.table) {
    if (row.type != OPTION_PAGE) continue;
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(row.text);
    SendMessageA(gOptions.tab, TCM_INSERTITEMA, page++, reinterpret_cast<LPARAM>(&item));
  }
  TabCtrl_SetCurSel(gOptions.tab, gOptions.page);
  Buildpage();
}

void Saveposition(HWND dialog) {
  RECT frame;
  GetWindowRect(dialog, &frame);
  char text[32];
  std::snprintf(text, sizeof(text), "%i,%i", static_cast<int>(frame.left), static_cast<int>(frame.top));
  Writeprofiletext(kPositionsection, kPositionkey, text);
}

INT_PTR CALLBACK Optionsproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: Initdialog(dialog); return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header->idFrom == OPTIONS_TAB && header->code == TCN_SELCHANGE) Buildpage();
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK:
        case OPTIONS_SWITCH:
          if (gOptions.kind == OPTIONS_APPEARANCE && !Checkpaths()) {
            Buildpage();
            return TRUE;
          }
          EndDialog(dialog, LOWORD(wparam) == IDOK ? 0 : 1);
          return TRUE;
        case IDCANCEL:
          Restoreall();
          EndDialog(dialog, -1);
          return TRUE;
        case IDC_OPTIONS_UNDO:
          Restoreall();
          Buildpage();
          return TRUE;
      }
      break;
    case WM_DESTROY: Saveposition(dialog); break;
  }
  return FALSE;
}

HICON Loadicon(const char* name) {
  return static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), name, IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
}

}  // namespace

int Optionsdialog(int kind) {
  for (;;) {
    Starteditindices(gDefaultfont, gDefaultcolours, gDefaulthighlighting);
    gOptions.kind = kind == OPTIONS_APPEARANCE ? OPTIONS_APPEARANCE : OPTIONS_DEBUGGING;
    const bool appearance = gOptions.kind == OPTIONS_APPEARANCE;
    gOptions.icon = Loadicon(appearance ? "ICO_APPEAR" : "ICO_OPTIONS");
    gOptions.othericon = Loadicon(appearance ? "ICO_OPTIONS" : "ICO_APPEAR");
    gOptions.table = Optionstable(gOptions.kind);
    const int pages = Pagecount(gOptions.table);
    const int last = Lastcard(gOptions.kind);
    gOptions.page = last >= 0 && last < pages ? last : 0;
    Saveall();
    gPagekeys = SetWindowsHookExA(WH_MSGFILTER, Pagekeyproc, nullptr, GetCurrentThreadId());
    const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), "DIA_OPTIONS",
                                           gMdiclient ? gMdiclient : gMainwindow, Optionsproc, 0);
    if (gPagekeys) UnhookWindowsHookEx(gPagekeys);
    gPagekeys = nullptr;
    if (lstrcmpiA(gPluginpath, gOptions.saved.pluginpath) != 0)
      MessageBoxA(gMainwindow, "You have changed plugin path. To activate this option, you must restart Karveth.",
                  "Plugin path changed", MB_ICONWARNING | MB_TASKMODAL);
    Lastcard(gOptions.kind) = gOptions.page;
    Animate(gRunmode);
    DestroyIcon(gOptions.icon);
    DestroyIcon(gOptions.othericon);
    gOptions.icon = gOptions.othericon = nullptr;
    gOptions.dialog = nullptr;
    gOptions.tab = nullptr;
    gOptions.exceptionlist = nullptr;
    if (result != 1) return 0;
    kind = appearance ? OPTIONS_DEBUGGING : OPTIONS_APPEARANCE;
  }
}
