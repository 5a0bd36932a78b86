// The binary string editor: one string shown in three fields of the class "ASTRING", as ASCII characters, as
// UNICODE characters and as hexadecimal nibbles, with one caret and selection that all three share.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/settings/options.h"
#include "framework/dialogs/binaryedit.h"
#include "framework/dialogs/dialogstatics.h"
#include "framework/schemes/schemes.h"
#include "framework/schemes/schemesgdi.h"
#include "framework/table/clipboard.h"
#include "karveth/dialogs.h"
#include "karveth/texthelpers.h"
#include "resources/dialogs/dialogs.h"

namespace {

constexpr char kFieldclass[] = "ASTRING";
constexpr int kFieldx = 42, kFieldwidth = 198;  // dialog units
constexpr int kFieldy[] = {4, 22, 40};
constexpr int kFieldids[] = {IDC_HEX_ASCII, IDC_HEX_UNICODE, IDC_HEX_HEX};
constexpr UINT kPastecommand = 1;
constexpr Checkbinding kSearchboxes[] = {{IDC_HEX_ENTIREBLOCK, &gGlobalsearch},
                                         {IDC_HEX_CASESENSITIVE, &gIgnorecase, true}};

// Palette indexes of the editor's drawing.
enum {
  COLOUR_TEXT = 0,
  COLOUR_PLACEHOLDER = 7,
  COLOUR_SHADOW = 8,
  COLOUR_UNDEFINED = 12,
  COLOUR_BACKGROUND = 15,
};

struct Hexdialog {
  const char* title;
  Binarystring* strings;
  int mode;
  int font;      // of the fields
  int callerfont;  // of the placement
  int firstchar;
  int used = 1;     // entries of the history
  int shown = 0;    // the history entry in the editor
  Binaryeditor editor;
  int focused = 0;  // control number of the field that has the focus
  HWND fields[3] = {};
  HWND dialog = nullptr;
};
Hexdialog* gHex;  // the open editor; the dialog does not nest

int Step(int id) {
  switch (id) {
    case IDC_HEX_ASCII: return STEP_ASCII;
    case IDC_HEX_UNICODE: return STEP_UNICODE;
    default: return STEP_HEX;
  }
}
int Charwidth() { return gCharwidth[gHex->font]; }
int Lineheight() { return gLineheight[gHex->font]; }
int Cellwidth(int id) { return id == IDC_HEX_HEX ? Charwidth() + Charwidth() / 2 : Charwidth(); }

// Nibbles per line of the HEX field: whole groups of four.
int Nibblesperline() {
  RECT client;
  GetClientRect(gHex->fields[2], &client);
  const int cell = Cellwidth(IDC_HEX_HEX);
  return std::max(4, 4 * (static_cast<int>(client.right - 4) / (4 * cell)));
}

void Repaintfields() {
  for (HWND field : gHex->fields) InvalidateRect(field, nullptr, FALSE);
}

void Scrolltocaret() {
  Binaryeditor& e = gHex->editor;
  const int line = Nibblesperline();
  while (e.caret >= e.first + 3 * line) e.first += line;
  while (e.caret < e.first) e.first -= line;
  e.first = std::max(e.first, 0);
}

void Drawframe(HDC dc, RECT r) {
  const auto line = [dc](int pen, int x0, int y0, int x1, int y1) {
    SelectObject(dc, gPens[pen]);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
  };
  line(COLOUR_SHADOW, r.left, r.bottom - 1, r.left, r.top);
  line(COLOUR_SHADOW, r.left, r.top, r.right, r.top);
  line(COLOUR_BACKGROUND, r.right - 1, r.top, r.right - 1, r.bottom);
  line(COLOUR_BACKGROUND, r.left, r.bottom - 1, r.right, r.bottom - 1);
  line(COLOUR_TEXT, r.left + 1, r.bottom - 2, r.left + 1, r.top + 1);
  line(COLOUR_TEXT, r.left + 1, r.top + 1, r.right - 1, r.top + 1);
  line(7, r.right - 2, r.top + 1, r.right - 2, r.bottom - 1);
  line(7, r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 2);
  RECT inner{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
  FrameRect(dc, &inner, gBrushes[COLOUR_BACKGROUND]);
}

bool Isplaceholder(unsigned code) { return code == 0 || code == '\n' || code == '\r' || code == '\f' || code == '\t'; }

// The glyph of the character that begins at nibble `at`, with its colour.
struct Glyph {
  wchar_t character;
  int colour;
};
Glyph Glyphat(int id, int at) {
  const Binaryeditor& e = gHex->editor;
  const int step = Step(id);
  if (id == IDC_HEX_HEX) {
    const uint8_t nibble = e.nibbles[at];
    if (nibble == NIBBLE_UNDEFINED) return {L'?', COLOUR_UNDEFINED};
    return {static_cast<wchar_t>("0123456789ABCDEF"[nibble]), COLOUR_TEXT};
  }
  if (at + step > e.count) return {L'?', COLOUR_UNDEFINED};
  for (int i = 0; i < step; i++) {
    if (e.nibbles[at + i] == NIBBLE_UNDEFINED) return {L'?', COLOUR_UNDEFINED};
  }
  const auto* n = &e.nibbles[at];
  if (id == IDC_HEX_ASCII) {
    const unsigned code = n[0] << 4 | n[1];
    if (Isplaceholder(code) || (gAsciionlyprintable && !IstextA(static_cast<int>(code))))
      return {L'.', COLOUR_PLACEHOLDER};
    wchar_t wide = L'.';
    const char narrow = static_cast<char>(code);
    MultiByteToWideChar(CP_ACP, 0, &narrow, 1, &wide, 1);
    return {wide, COLOUR_TEXT};
  }
  const unsigned code = n[0] << 4 | n[1] | n[2] << 12 | n[3] << 8;
  if (Isplaceholder(code) || code == 0xFFFF || code == 0xFEFF || code == 0xFFFE) return {L'.', COLOUR_PLACEHOLDER};
  return {static_cast<wchar_t>(code), COLOUR_TEXT};
}

void Paintfield(HWND window, int id) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  Drawframe(dc, client);
  RECT inside{client.left + 3, client.top + 3, client.right - 3, client.bottom - 3};
  FillRect(dc, &inside, gBrushes[COLOUR_BACKGROUND]);
  Scrolltocaret();
  const Binaryeditor& e = gHex->editor;
  const int step = Step(id), cw = Charwidth(), lh = Lineheight(), cell = Cellwidth(id);
  const int line = id == IDC_HEX_HEX ? Nibblesperline() : std::max(1, static_cast<int>(client.right - 4) / cw) * step;
  const int lines = id == IDC_HEX_HEX ? 3 : 1;
  HGDIOBJ oldfont = SelectObject(dc, gFonts[gHex->font]);
  SetTextAlign(dc, TA_LEFT | TA_BOTTOM);
  const int raise = gHeightadjust[gHex->font] / 2;
  const bool otherfocused = gHex->focused != 0 && gHex->focused != id;
  const int selstart = std::min(e.selstart, e.selend), selend = std::max(e.selstart, e.selend);
  HRGN clip = CreateRectRgnIndirect(&inside);
  SelectClipRgn(dc, clip);
  for (int row = 0; row < lines; row++) {
    for (int column = 0; column < line; column += step) {
      const int at = e.first + row * line + column;
      if (at >= e.count) break;
      const Glyph glyph = Glyphat(id, at);
      int x = 3 + (column / step) * cell;
      if (id == IDC_HEX_HEX) x += (at % 2 == 0) ? cw / 2 : 1;  // bytes group visibly
      const int y = 3 + row * lh;
      const bool selected = at >= selstart && at < selend;
      RECT box{3 + (column / step) * cell, y, 3 + (column / step + 1) * cell, y + lh};
      if (selected) FillRect(dc, &box, gBrushes[otherfocused ? COLOUR_SHADOW : COLOUR_TEXT]);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, gPalette[selected ? COLOUR_BACKGROUND : glyph.colour]);
      TextOutW(dc, x, y + lh - raise, &glyph.character, 1);
    }
  }
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
  SelectObject(dc, oldfont);
  EndPaint(window, &paint);
}

void Placecaret(HWND window, int id) {
  if (gHex->focused != id) return;
  const Binaryeditor& e = gHex->editor;
  const int step = Step(id), cw = Charwidth(), lh = Lineheight();
  DestroyCaret();
  int x, y = 3;
  if (id == IDC_HEX_HEX) {
    const int line = Nibblesperline(), cell = Cellwidth(id);
    const int offset = e.caret - e.first;
    CreateCaret(window, nullptr, e.insert ? 2 : cell, lh);
    x = cell * (offset % line) + (e.insert ? 3 : 4);
    y = (offset / line) * lh + 3;
  } else {
    CreateCaret(window, nullptr, e.insert ? 2 : cw, lh);
    x = (e.caret - e.first) / step * cw + (e.insert ? 0 : 1) + 2;
  }
  SetCaretPos(x, y);
  ShowCaret(window);
  char label[32];
  std::snprintf(label, sizeof(label), "HEX +%02X", e.caret / 2);
  SetDlgItemTextA(gHex->dialog, IDC_HEX_OFFSET, label);
}

// The nibble under a point of a field.
int Pointednibble(int id, int x, int y) {
  const int cw = Charwidth();
  if (id != IDC_HEX_HEX) return gHex->editor.first + std::max(0, (x + cw / 2 - 3) / cw) * Step(id);
  const int line = Nibblesperline();
  const int column = std::clamp((x + 3 * cw / 4 - 3) / Cellwidth(id), 0, line - 1);
  const int row = std::max(0, (y - 3) / Lineheight());
  return gHex->editor.first + row * line + column;
}

void Paste(int id) {
  if (!Openclipboard(gHex->dialog)) return;
  if (id == IDC_HEX_UNICODE && IsClipboardFormatAvailable(CF_UNICODETEXT)) {
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
        for (const wchar_t* c = text; *c; c++) Typecharacter(gHex->editor, STEP_UNICODE, *c);
        GlobalUnlock(data);
      }
    }
  } else if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const auto* text = static_cast<const unsigned char*>(GlobalLock(data))) {
      for (const unsigned char* c = text; *c; c++) Typecharacter(gHex->editor, Step(id), *c);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  Repaintfields();
}

void Focusfield(int index) { SetFocus(gHex->fields[(index + 3) % 3]); }
int Fieldindex(int id) { return id == IDC_HEX_ASCII ? 0 : id == IDC_HEX_UNICODE ? 1 : 2; }

void Key(int id, WPARAM key) {
  Binaryeditor& e = gHex->editor;
  const bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
  const int step = Step(id);
  switch (key) {
    case VK_DOWN:
    case VK_UP:
      if (control) return Focusfield(Fieldindex(id) + (key == VK_DOWN ? 1 : -1));
      if (id == IDC_HEX_HEX) {
        const int line = Nibblesperline();
        if (key == VK_UP && e.caret >= line) Movecaret(e, step, -line, shift);
        if (key == VK_DOWN && e.caret < e.count / line * line) Movecaret(e, step, line, shift);
      }
      break;
    case VK_LEFT: Movecaret(e, step, -step, shift); break;
    case VK_RIGHT: Movecaret(e, step, step, shift); break;
    case VK_HOME: Pointcaret(e, step, 0, shift); break;
    case VK_END: Pointcaret(e, step, e.count, shift); break;
    case VK_DELETE: Deletekey(e, step, false); break;
    case VK_INSERT:
      if (shift) return Paste(id);
      if (Maytoggleinsert(e)) e.insert = !e.insert;
      break;
    default: return;
  }
  Repaintfields();
}

void Character(HWND window, int id, WPARAM code) {
  if (code == '\b') {
    Deletekey(gHex->editor, Step(id), true);
  } else {
    unsigned character = static_cast<unsigned>(code) & 0xFF;
    if (id == IDC_HEX_UNICODE) {
      wchar_t wide = 0;
      const char narrow = static_cast<char>(character);
      if (MultiByteToWideChar(CP_ACP, 0, &narrow, 1, &wide, 1) == 1) character = wide;
    }
    Typecharacter(gHex->editor, Step(id), character);
  }
  Repaintfields();
  (void)window;
}

LRESULT CALLBACK Fieldproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const int id = GetDlgCtrlID(window);
  if (!gHex) return DefWindowProcA(window, message, wparam, lparam);
  Binaryeditor& e = gHex->editor;
  switch (message) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      Alignforfield(e, Step(id));
      gHex->focused = id;
      Repaintfields();
      return 0;
    case WM_KILLFOCUS:
      if (gHex->focused == id) {
        gHex->focused = 0;
        DestroyCaret();
      }
      Repaintfields();
      return 0;
    case WM_PAINT:
      Paintfield(window, id);
      Placecaret(window, id);
      return 0;
    case WM_KEYDOWN: Key(id, wparam); return 0;
    case WM_CHAR: Character(window, id, wparam); return 0;
    case WM_LBUTTONDOWN:
      SetFocus(window);
      Pointcaret(e, Step(id), Pointednibble(id, LOWORD(lparam), HIWORD(lparam)), false);
      SetCapture(window);
      Repaintfields();
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == window) {
        const POINTS at = MAKEPOINTS(lparam);
        Pointcaret(e, Step(id), Pointednibble(id, std::max<int>(at.x, 0), std::max<int>(at.y, 0)), true);
        Repaintfields();
      }
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == window) ReleaseCapture();
      return 0;
    case WM_RBUTTONDOWN: {
      if (!IsClipboardFormatAvailable(CF_TEXT)) return 0;
      HMENU menu = CreatePopupMenu();
      AppendMenuA(menu, MF_STRING, kPastecommand, "Paste\tShift+Ins");
      POINT at{LOWORD(lparam), HIWORD(lparam)};
      ClientToScreen(window, &at);
      const UINT chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr);
      DestroyMenu(menu);
      if (chosen == kPastecommand) {
        SetFocus(window);
        Paste(id);
      }
      return 0;
    }
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

bool Registerfieldclass() {
  WNDCLASSA existing;
  if (GetClassInfoA(GetModuleHandleA(nullptr), kFieldclass, &existing)) return true;
  WNDCLASSA field{};
  field.style = CS_OWNDC;
  field.lpfnWndProc = Fieldproc;
  field.cbWndExtra = 8;
  field.hInstance = GetModuleHandleA(nullptr);
  field.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  field.lpszClassName = kFieldclass;
  return RegisterClassA(&field) != 0;
}

// The field that has the focus when the dialog opens.
HWND Startfield() {
  return gHex->fields[(gHex->mode & HEXSTRING_UNICODE) ? 1 : (gHex->mode & HEXSTRING_ASCII) ? 0 : 2];
}

void Enablehistorybuttons(HWND dialog) {
  HWND older = GetDlgItem(dialog, IDC_HEX_OLDER);
  HWND newer = GetDlgItem(dialog, IDC_HEX_NEWER);
  const bool olderenabled = gHex->shown + 1 < gHex->used;
  const bool newerenabled = gHex->shown > 0;
  // A disabled button that keeps the focus leaves the dialog deaf to the keyboard, Esc and Enter included.
  const HWND focus = GetFocus();
  if (focus && ((focus == older && !olderenabled) || (focus == newer && !newerenabled)) && Startfield())
    SetFocus(Startfield());
  EnableWindow(older, olderenabled);
  EnableWindow(newer, newerenabled);
}

void Createfields(HWND dialog) {
  const int lh = Lineheight();
  for (int i = 0; i < 3; i++) {
    RECT place{kFieldx, kFieldy[i], kFieldx + kFieldwidth, kFieldy[i]};
    MapDialogRect(dialog, &place);
    const int height = (i == 2 ? 3 * lh : lh) + 6;
    gHex->fields[i] = CreateWindowExA(0, kFieldclass, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, place.left, place.top,
                                      place.right - place.left, height, dialog,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFieldids[i])),
                                      GetModuleHandleA(nullptr), nullptr);
  }
  // The fields come first in the tab order, before the check boxes and buttons.
  HWND after = HWND_TOP;
  for (HWND field : gHex->fields) {
    SetWindowPos(field, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = field;
  }
}

void Initialisehex(HWND dialog) {
  gHex->dialog = dialog;
  Placedialog(dialog, gHex->callerfont);
  if (gHex->title) SetWindowTextA(dialog, gHex->title);
  const bool search = gHex->mode & HEXSTRING_SEARCH;
  if (search) {
    DestroyWindow(GetDlgItem(dialog, IDC_HEX_KEEPSIZE));
    Showcheckboxes(dialog, kSearchboxes);
  } else {
    DestroyWindow(GetDlgItem(dialog, IDC_HEX_ENTIREBLOCK));
    DestroyWindow(GetDlgItem(dialog, IDC_HEX_CASESENSITIVE));
    Setcheck(dialog, IDC_HEX_KEEPSIZE, gKeepsize);
  }
  if (gHex->mode & HEXSTRING_HISTORY) {
    Enablehistorybuttons(dialog);
  } else {
    DestroyWindow(GetDlgItem(dialog, IDC_HEX_OLDER));
    DestroyWindow(GetDlgItem(dialog, IDC_HEX_NEWER));
  }
  Createfields(dialog);
  SetFocus(Startfield());
  if (gHex->firstchar) PostMessageA(Startfield(), WM_CHAR, static_cast<WPARAM>(gHex->firstchar), 0);
}

void Showhistoryentry(HWND dialog, int entry) {
  gHex->shown = std::clamp(entry, 0, gHex->used - 1);
  Loadbinarystring(gHex->editor, gHex->strings[gHex->shown], false);
  gHex->editor.search = gHex->mode & HEXSTRING_SEARCH;
  gHex->editor.insert = gHex->editor.search;
  Enablehistorybuttons(dialog);
  Repaintfields();
}

INT_PTR CALLBACK Hexdialogproc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: Initialisehex(dialog); return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      Followcheckboxes(dialog, wparam, kSearchboxes);
      switch (id) {
        case IDOK: return EndDialog(dialog, 0), TRUE;
        case IDCANCEL: return EndDialog(dialog, -1), TRUE;
        case IDC_HEX_KEEPSIZE:
          gKeepsize = Ischecked(dialog, id);
          gHex->editor.keepsize = gKeepsize;
          if (gKeepsize) gHex->editor.insert = false;
          Repaintfields();
          return TRUE;
        case IDC_HEX_OLDER: Showhistoryentry(dialog, gHex->shown + 1); return TRUE;
        case IDC_HEX_NEWER: Showhistoryentry(dialog, gHex->shown - 1); return TRUE;
      }
      break;
    }
  }
  return FALSE;
}

int Fieldfont(int font) {
  if (gDialogfontmode == 1) return Validfont(font) ? font : 0;
  if (gDialogfontmode == 2) return Validfont(gDialogfont) ? gDialogfont : 0;
  return 0;
}

}  // namespace

int Gethexstringxy(const char* title, Binarystring* string, int mode, int font, int firstchar, int x, int y) {
  if (!string || !Registerfieldclass()) return -1;
  Hexdialog state{title, string, mode, Fieldfont(font), font, firstchar & 0xFF};
  if (mode & HEXSTRING_HISTORY) state.used = std::max(1, Usedhistoryentries(string));
  Loadbinarystring(state.editor, string[0], mode & HEXSTRING_SEARCH);
  state.editor.keepsize = gKeepsize;
  const Dialogpoint point(x, y);
  gHex = &state;
  const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), "DIA_GET_HEX", Dialogowner(), Hexdialogproc, 0);
  gHex = nullptr;
  if (result != 0) return -1;
  const Binarystring entered = Packbinarystring(state.editor);
  if (!(mode & HEXSTRING_HISTORY)) {
    *string = entered;
    return 0;
  }
  if (entered.length == 0) return -1;
  Addbinaryhistory(string, entered);
  return 0;
}
