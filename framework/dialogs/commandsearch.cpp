// The dialogs that ask for commands to search for: one command with its alternative encodings, and a sequence of
// commands.
#include <windows.h>

#include <cstring>
#include <string>

#include "base/text.h"
#include "engine/settings/options.h"
#include "framework/dialogs/dialogstatics.h"
#include "framework/dialogs/history.h"
#include "framework/dialogs/sequence.h"
#include "karveth/dialogs.h"
#include "karveth/names.h"
#include "resources/dialogs/dialogs.h"

namespace {

constexpr char kSequencehint[] = "Hint: 'RA' and 'RB' match R32, 'ANY n' matches 0..n commands";
constexpr Checkbinding kSequenceboxes[] = {{IDC_SEQ_ENTIREBLOCK, &gGlobalsearch}};
constexpr Checkbinding kFindboxes[] = {{IDC_ASM_ENTIREBLOCK, &gGlobalsearch}};

struct Sequencedialog {
  char* text;
  Sequencemodel (*models)[SEQUENCE_ALTERNATIVES];
  int font;
  Redline redline;
};

INT_PTR CALLBACK Sequenceproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = Dialogstate<Sequencedialog>(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG: {
      state->redline.id = IDC_SEQ_HINT;
      state->redline.active = false;  // the line shows a hint until the first error
      Placedialog(dialog, state->font);
      HWND edit = GetDlgItem(dialog, IDC_SEQ_TEXT);
      Applydialogfont(edit, state->font);
      SendMessageA(edit, EM_LIMITTEXT, SEQUENCE_TEXTLEN - 1, 0);
      SetWindowTextA(edit, state->text);
      SetDlgItemTextA(dialog, IDC_SEQ_HINT, kSequencehint);
      Showcheckboxes(dialog, kSequenceboxes);
      SetFocus(edit);
      return FALSE;
    }
    case WM_CTLCOLORSTATIC:
      if (state) return Redlinecolour(state->redline, dialog, wparam, lparam);
      break;
    case WM_COMMAND: {
      if (!state) break;
      const int id = LOWORD(wparam);
      Followcheckboxes(dialog, wparam, kSequenceboxes);
      if (id == IDCANCEL) return EndDialog(dialog, -1), TRUE;
      if (id != IDOK) break;
      const std::string text = Controltext(dialog, IDC_SEQ_TEXT);
      const Sequenceerror error = Parsesequence(text, state->models, SEQUENCE_SEARCH);
      if (error.message.empty()) {
        Copytext(std::span(state->text, SEQUENCE_TEXTLEN), text);
        return EndDialog(dialog, 0), TRUE;
      }
      state->redline.Show(dialog, error.message.c_str());
      HWND edit = GetDlgItem(dialog, IDC_SEQ_TEXT);
      SetFocus(edit);
      const int caret = error.line + error.column;
      SendMessageA(edit, EM_SETSEL, caret, caret);
      SendMessageA(edit, EM_SCROLLCARET, 0, 0);
      return TRUE;
    }
  }
  return FALSE;
}

struct Finddialog {
  Asmmodel* models;
  int firstchar;
  bool searchall;
  Redline redline;
};

INT_PTR CALLBACK Findproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = Dialogstate<Finddialog>(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG: {
      state->redline.id = IDC_ASM_ERROR;
      Placedialog(dialog, gDefaultfont);
      SetWindowTextA(dialog, state->searchall ? "Find all commands" : "Find command");
      DestroyWindow(GetDlgItem(dialog, IDC_ASM_FILLNOPS));
      if (state->searchall) DestroyWindow(GetDlgItem(dialog, IDC_ASM_ENTIREBLOCK));
      else Showcheckboxes(dialog, kFindboxes);
      SetDlgItemTextA(dialog, IDC_ASM_GO, "Find");
      HWND combo = Preparehistorycombo(dialog, IDC_ASM_COMBO, gDefaultfont, NAMETYPE_HISTFINDCOMMAND);
      if (state->firstchar) {
        Postfirstchar(combo, state->firstchar);
      } else if (SendMessageA(combo, CB_GETCOUNT, 0, 0) > 0) {
        SendMessageA(combo, CB_SETCURSEL, 0, 0);
        SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
      }
      return FALSE;
    }
    case WM_CTLCOLORSTATIC:
      if (state) return Redlinecolour(state->redline, dialog, wparam, lparam);
      break;
    case WM_COMMAND: {
      if (!state) break;
      const int id = LOWORD(wparam);
      Followcheckboxes(dialog, wparam, kFindboxes);
      if (id == IDCANCEL) return EndDialog(dialog, -1), TRUE;
      if (id != IDC_ASM_GO && id != IDOK) break;
      const std::string text = Controltext(dialog, IDC_ASM_COMBO).substr(0, TEXTLEN - 1);
      Sequencemodel found[ASM_FINDMODELS] = {};
      std::string error;
      int column = 0;
      const int kept = Assemblealternatives(text, found, ASM_FINDMODELS, false, error, column);
      for (int i = 0; i < ASM_FINDMODELS; i++) state->models[i] = i < kept ? found[i].model : Asmmodel{};
      if (kept == 0) {
        state->redline.Show(dialog, error.c_str());
        return TRUE;
      }
      Addtohistory(NAMETYPE_HISTFINDCOMMAND, text);
      return EndDialog(dialog, state->models[0].length), TRUE;
    }
  }
  return FALSE;
}

}  // namespace

int Getsequencexy(char* text, Sequencemodel (*models)[SEQUENCE_ALTERNATIVES], int font, int x, int y) {
  if (!text || !models) return 0;
  const Dialogpoint point(x, y);
  Sequencedialog state{text, models, font};
  const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), "DIA_GET_SEQ", Dialogowner(), Sequenceproc,
                                         reinterpret_cast<LPARAM>(&state));
  if (result != 0) models[0][0].model.length = 0;
  return 0;
}

int Getasmfindmodelxy(Asmmodel* models, int firstchar, int searchall, int x, int y) {
  if (!models) return 0;
  models[0].length = 0;
  const Dialogpoint point(x, y);
  Finddialog state{models, firstchar & 0xFF, searchall != 0};
  const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), "DIA_GET_ASM", Dialogowner(), Findproc,
                                         reinterpret_cast<LPARAM>(&state));
  if (result < 0) models[0].length = 0;
  return 0;
}
