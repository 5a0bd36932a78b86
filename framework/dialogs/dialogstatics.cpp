#include "framework/dialogs/dialogstatics.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "engine/settings/options.h"
#include "engine/startup/startup.h"
#include "framework/dialogs/history.h"
#include "framework/dialogs/placement.h"
#include "framework/schemes/schemes.h"
#include "framework/schemes/schemesgdi.h"

namespace {

constexpr int kTallestfont = 16;           // pixels; taller fonts would not fit the templates' text boxes
constexpr int kErrorcolour = PALETTE_RED;  // of the red line's text
int gPointx = -1, gPointy = -1;

}  // namespace

HWND Dialogowner() {
  // A dialog opened from another modal dialog, such as a rename from the options, belongs to that dialog: owned by
  // the disabled frame it would leave the frame active and the open dialog without the keyboard once it closes.
  const HWND active = GetActiveWindow();
  if (gMainwindow && active && active != gMainwindow && !IsWindowEnabled(gMainwindow)) return active;
  return gMdiclient ? gMdiclient : gMainwindow;
}

Dialogpoint::Dialogpoint(int x, int y) : previousx(gPointx), previousy(gPointy) {
  gPointx = x;
  gPointy = y;
}
Dialogpoint::~Dialogpoint() {
  gPointx = previousx;
  gPointy = previousy;
}

void Placedialog(HWND dialog, int font) {
  if (!Placesdialog(gAligndialogs, gPointx, gPointy)) return;
  if (!Validfont(font)) font = 0;
  RECT rect;
  GetWindowRect(dialog, &rect);
  const Placementinput in{gPointx,
                          gPointy,
                          rect.right - rect.left,
                          rect.bottom - rect.top,
                          gCharwidth[font],
                          gLineheight[font],
                          GetSystemMetrics(SM_CXSCREEN),
                          GetSystemMetrics(SM_CYSCREEN)};
  const Dialogplace place = Dialogposition(in);
  SetWindowPos(dialog, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(dialog, nullptr, TRUE);
}

int Limitedfont(int font) {
  if (!Validfont(font)) return 0;
  return gLineheight[font] > kTallestfont ? 0 : font;
}

int Dialogfontindex(int callerfont, bool limit) {
  int font;
  switch (gDialogfontmode) {
    case 1: font = callerfont; break;
    case 2: font = gDialogfont; break;
    default: return -1;
  }
  if (!Validfont(font)) font = 0;
  if (limit && gLineheight[font] > kTallestfont) font = 0;
  return font;
}

void Applydialogfont(HWND control, int callerfont, bool limit) {
  Applyfontindex(control, Dialogfontindex(callerfont, limit));
}

void Applyfontindex(HWND control, int font) {
  if (font < 0 || !control) return;
  if (!Validfont(font)) font = 0;
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(gFonts[font]), TRUE);
  char kind[16] = {};
  GetClassNameA(control, kind, sizeof(kind));
  if (lstrcmpiA(kind, "ComboBox") == 0) {
    SendMessageA(control, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), gLineheight[font]);
    SendMessageA(control, CB_SETITEMHEIGHT, 0, gLineheight[font]);
  } else if (lstrcmpiA(kind, "ListBox") == 0) {
    SendMessageA(control, LB_SETITEMHEIGHT, 0, gLineheight[font]);
  }
}

void Fillhistory(HWND combo, int nametype, int limit) {
  SendMessageA(combo, CB_SETEXTENDEDUI, TRUE, 0);
  SendMessageA(combo, CB_LIMITTEXT, limit, 0);
  if (nametype == 0) return;
  for (const auto& text : Loadhistory(nametype)) {
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
}

HWND Preparehistorycombo(HWND dialog, int id, int callerfont, int nametype) {
  HWND combo = GetDlgItem(dialog, id);
  Applydialogfont(combo, callerfont);
  Fillhistory(combo, nametype);
  SetFocus(combo);
  return combo;
}

void Settextselected(HWND combo, const char* text) {
  SetWindowTextA(combo, text);
  SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
}

void Postfirstchar(HWND control, int firstchar) {
  if (firstchar == 0 || !control) return;
  SetFocus(control);
  // A combo box's edit field types the character, replacing the selected text.
  HWND edit = FindWindowExA(control, nullptr, "Edit", nullptr);
  HWND target = edit ? edit : control;
  SendMessageA(target, EM_SETSEL, 0, -1);
  PostMessageA(target, WM_CHAR, static_cast<WPARAM>(firstchar & 0xFF), 0);
}

std::string Controltext(HWND dialog, int id) {
  char text[4096] = {};
  GetDlgItemTextA(dialog, id, text, sizeof(text));
  return text;
}

Redline::Redline() : brush(CreateSolidBrush(GetSysColor(COLOR_BTNFACE))) {}
Redline::~Redline() { DeleteObject(brush); }

INT_PTR Redline::Colour(HDC dc, HWND control, HWND dialog) const {
  if (GetDlgCtrlID(control) != id || GetParent(control) != dialog) return 0;
  SetTextColor(dc, active ? gPalette[kErrorcolour] : GetSysColor(COLOR_BTNTEXT));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  return reinterpret_cast<INT_PTR>(brush);
}

INT_PTR Redlinecolour(const Redline& line, HWND dialog, WPARAM wparam, LPARAM lparam) {
  return line.Colour(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam), dialog);
}

void Redline::Show(HWND dialog, const char* message) {
  active = true;
  SetDlgItemTextA(dialog, id, message);
  InvalidateRect(GetDlgItem(dialog, id), nullptr, TRUE);
}

void Removecontrolrow(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return;
  RECT removed;
  GetWindowRect(control, &removed);
  std::vector<HWND> below;
  bool sharesrow = false;
  LONG next = LONG_MAX;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (child == control || !(GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE)) continue;  // the dialog is not shown yet
    RECT place;
    GetWindowRect(child, &place);
    if (place.top >= removed.bottom) {
      below.push_back(child);
      next = std::min(next, place.top);
    } else if (place.bottom > removed.top && place.top < removed.bottom) {
      sharesrow = true;
    }
  }
  DestroyWindow(control);
  if (sharesrow || below.empty()) return;
  const int shift = static_cast<int>(next - removed.top);
  for (HWND child : below) {
    RECT place;
    GetWindowRect(child, &place);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    SetWindowPos(child, nullptr, place.left, place.top - shift, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT frame;
  GetWindowRect(dialog, &frame);
  SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top - shift,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Setcheck(HWND dialog, int id, int checked) {
  CheckDlgButton(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
}
int Ischecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0; }

void Showcheckboxes(HWND dialog, std::span<const Checkbinding> boxes) {
  for (const Checkbinding& box : boxes) Setcheck(dialog, box.id, box.inverted ? !*box.option : *box.option);
}

void Followcheckboxes(HWND dialog, WPARAM wparam, std::span<const Checkbinding> boxes) {
  if (HIWORD(wparam) != BN_CLICKED) return;
  for (const Checkbinding& box : boxes) {
    if (LOWORD(wparam) == box.id) *box.option = box.inverted ? !Ischecked(dialog, box.id) : Ischecked(dialog, box.id);
  }
}
