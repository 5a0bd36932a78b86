// The one-line text dialogs: text entry with a history of the caller's choice, and the expression that names a
// place to go to.
#include <windows.h>

#include <cstring>

#include "base/text.h"
#include "framework/dialogs/dialogstatics.h"
#include "framework/dialogs/history.h"
#include "framework/dialogs/textsearch.h"
#include "karveth/dialogs.h"
#include "karveth/expression.h"
#include "karveth/memory.h"
#include "karveth/names.h"
#include "resources/dialogs/dialogs.h"

int gSrcsearchignorecase = 1;
int gSrcsearchentirescope = 0;
int gSrcsearchwholewords = 0;
int gSrcsearchinselection = 0;
int gReftextignorecase = 1;
int gReftextentirescope = 0;

namespace {

constexpr Checkbinding kSourcesearchboxes[] = {
    {IDC_SRC_CASESENSITIVE, &gSrcsearchignorecase, true},
    {IDC_SRC_ENTIRESCOPE, &gSrcsearchentirescope, false},
    {IDC_SRC_WHOLEWORDS, &gSrcsearchwholewords, false},
    {IDC_SRC_INSELECTION, &gSrcsearchinselection, false},
};
constexpr Checkbinding kReftextboxes[] = {
    {IDC_REF_CASESENSITIVE, &gReftextignorecase, true},
    {IDC_REF_ENTIRESCOPE, &gReftextentirescope, false},
};

struct Textdialog {
  const char* title;
  char* text;  // TEXTLEN characters
  int firstchar;
  int nametype;
  int font;
  int comboid = IDC_TEXT_COMBO;
  std::span<const Checkbinding> boxes = {};
};

void Initialisetext(HWND dialog, const Textdialog& state, int comboid) {
  Placedialog(dialog, state.font);
  if (state.title) SetWindowTextA(dialog, state.title);
  HWND combo = Preparehistorycombo(dialog, comboid, state.font, state.nametype);
  Settextselected(combo, state.text);
  Postfirstchar(combo, state.firstchar);
}

INT_PTR CALLBACK Textdialogproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = Dialogstate<Textdialog>(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG: {
      const auto& init = *reinterpret_cast<Textdialog*>(lparam);
      Initialisetext(dialog, init, init.comboid);
      Showcheckboxes(dialog, init.boxes);
      return FALSE;
    }
    case WM_COMMAND:
      if (!state) break;
      Followcheckboxes(dialog, wparam, state->boxes);
      if (LOWORD(wparam) == IDOK) {
        const std::string text = Controltext(dialog, state->comboid);
        Copytext(std::span(state->text, TEXTLEN), text.c_str());
        if (state->text[0] != '\0' && state->nametype != 0) Addtohistory(state->nametype, state->text);
        EndDialog(dialog, static_cast<INT_PTR>(std::strlen(state->text)));
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) return EndDialog(dialog, -1), TRUE;
      break;
  }
  return FALSE;
}

struct Expressiondialog {
  Textdialog text;
  uint32_t threadid;
  uint32_t address = 0;
  Redline redline;
};

bool Isblank(char c) { return c == ' ' || c == '\t'; }

void Showerror(HWND dialog, Expressiondialog& state, const char* message, int column) {
  state.redline.Show(dialog, message);
  HWND combo = GetDlgItem(dialog, IDC_EXPR_COMBO);
  SetFocus(combo);
  SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(column, column));
}

// Evaluates the text; true with the address when it names allocated memory, else the error is shown.
bool Evaluateaddress(HWND dialog, Expressiondialog& state, const std::string& text) {
  Exprresult result{};
  const int consumed = Evaluateexpression(&result, text.c_str(), 0, 0, nullptr, 0, 0, state.threadid, 0);
  if (result.datatype == 0) {
    Showerror(dialog, state, result.text, consumed);
    return false;
  }
  size_t rest = static_cast<size_t>(consumed < 0 ? 0 : consumed);
  while (rest < text.size() && Isblank(text[rest])) rest++;
  if (rest < text.size() && text[rest] != ';') {
    Showerror(dialog, state, "Syntax error (extra input?)", static_cast<int>(rest));
    return false;
  }
  if (result.datatype != EXPRTYPE_UNSIGNED && result.datatype != EXPRTYPE_SIGNED) {
    Showerror(dialog, state, "Integer expression expected", 0);
    return false;
  }
  uint32_t address;
  std::memcpy(&address, result.value, sizeof(address));
  if (!Findmemory(address)) {
    Showerror(dialog, state, "No memory on the specified address", 0);
    return false;
  }
  state.address = address;
  return true;
}

INT_PTR CALLBACK Expressiondialogproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = Dialogstate<Expressiondialog>(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG: {
      auto& init = *reinterpret_cast<Expressiondialog*>(lparam);
      init.redline.id = IDC_EXPR_ERROR;
      Initialisetext(dialog, init.text, IDC_EXPR_COMBO);
      // With nothing given the newest history entry is offered.
      if (init.text.text[0] == '\0' && init.text.firstchar == 0 &&
          SendDlgItemMessageA(dialog, IDC_EXPR_COMBO, CB_GETCOUNT, 0, 0) > 0) {
        SendDlgItemMessageA(dialog, IDC_EXPR_COMBO, CB_SETCURSEL, 0, 0);
        SendDlgItemMessageA(dialog, IDC_EXPR_COMBO, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
      }
      return FALSE;
    }
    case WM_CTLCOLORSTATIC:
      if (state) return Redlinecolour(state->redline, dialog, wparam, lparam);
      break;
    case WM_COMMAND:
      if (!state) break;
      if (LOWORD(wparam) == IDOK) {
        const std::string text = Controltext(dialog, IDC_EXPR_COMBO);
        Copytext(std::span(state->text.text, TEXTLEN), text.c_str());
        if (text.empty()) return EndDialog(dialog, -1), TRUE;
        if (!Evaluateaddress(dialog, *state, text)) return TRUE;
        Addtohistory(state->text.nametype, text);
        EndDialog(dialog, 0);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) return EndDialog(dialog, -1), TRUE;
      break;
  }
  return FALSE;
}

}  // namespace

namespace {

int Runtextdialog(const char* name, Textdialog& state, int x, int y) {
  if (!state.text) return 0;
  const Dialogpoint point(x, y);
  char initial[TEXTLEN];
  Copytext(std::span(initial), state.text);
  const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), name, Dialogowner(), Textdialogproc,
                                         reinterpret_cast<LPARAM>(&state));
  if (result < 0) Copytext(std::span(state.text, TEXTLEN), initial);
  return static_cast<int>(result);
}

}  // namespace

int Gettextxy(const char* title, char* text, int firstchar, int nametype, int font, int x, int y) {
  Textdialog state{title, text, firstchar & 0xFF, nametype, font};
  return Runtextdialog("DIA_GET_TEXT", state, x, y);
}

int Getsourcetextxy(char* text, int firstchar, int font, int x, int y) {
  Textdialog state{"Find text", text, firstchar & 0xFF, NAMETYPE_HISTSRCTEXT, font, IDC_TEXT_COMBO,
                   kSourcesearchboxes};
  return Runtextdialog("DIA_GET_SOURCE_TEXT", state, x, y);
}

int Getreftextxy(const char* title, char* text, int firstchar, int font, int x, int y) {
  Textdialog state{title, text, firstchar & 0xFF, NAMETYPE_HISTREFTEXT, font, IDC_REF_COMBO, kReftextboxes};
  return Runtextdialog("DIA_REF_TEXT", state, x, y);
}

int Getexpressionxy(const char* title, uint32_t* address, int firstchar, int nametype, uint32_t threadid, int font,
                    int x, int y) {
  if (!address) return -1;
  const Dialogpoint point(x, y);
  char text[TEXTLEN] = {};
  Expressiondialog state{{title, text, firstchar & 0xFF, nametype, font}, threadid};
  const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), "DIA_GET_EXPRESSION", Dialogowner(),
                                         Expressiondialogproc, reinterpret_cast<LPARAM>(&state));
  if (result != 0) return -1;
  *address = state.address;
  return 0;
}
