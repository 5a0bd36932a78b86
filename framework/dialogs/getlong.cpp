// The integer value dialogs: a value of 1, 2 or 4 bytes shown as hexadecimal, signed and unsigned numbers and, for a
// register, as four characters; a decimal line number.
#include <windows.h>

#include <array>

#include "engine/settings/options.h"
#include "framework/dialogs/dialogstatics.h"
#include "framework/dialogs/valuefields.h"
#include "karveth/dialogs.h"
#include "resources/dialogs/dialogs.h"

namespace {

struct Fieldform {
  int id;
  Longfield form;
  int byte;  // of a character field
};
constexpr Fieldform kFields[] = {
    {IDC_LONG_HEX, Longfield::hexadecimal, 0},      {IDC_LONG_SIGNED, Longfield::signednumber, 0},
    {IDC_LONG_UNSIGNED, Longfield::unsignednumber, 0}, {IDC_LONG_CHAR3, Longfield::character, 3},
    {IDC_LONG_CHAR2, Longfield::character, 2},      {IDC_LONG_CHAR1, Longfield::character, 1},
    {IDC_LONG_CHAR0, Longfield::character, 0},
};

constexpr Checkbinding kSearchboxes[] = {{IDC_LONG_ENTIREBLOCK, &gGlobalsearch}, {IDC_LONG_ALIGNED, &gAlignedsearch}};

struct Longdialog {
  const char* title;
  uint32_t value;
  int size;
  int firstchar;
  int mode;
  int source = 0;  // the field the user edits; changes written into the others are not read back
};

const Fieldform* Findfield(int id) {
  for (const auto& field : kFields) {
    if (field.id == id) return &field;
  }
  return nullptr;
}

void Rewritefields(HWND dialog, const Longdialog& state) {
  for (const auto& field : kFields) {
    if (field.id == state.source || !GetDlgItem(dialog, field.id)) continue;
    SetDlgItemTextA(dialog, field.id, Formatlongfield(field.form, state.value, state.size, field.byte).c_str());
  }
}

void Initialise(HWND dialog, Longdialog& state) {
  if (state.title) SetWindowTextA(dialog, state.title);
  for (const auto& field : kFields) SendDlgItemMessageA(dialog, field.id, EM_LIMITTEXT, 255, 0);
  if (!(state.mode & GETLONG_ENTIREBLOCK)) Removecontrolrow(dialog, IDC_LONG_ENTIREBLOCK);
  Showcheckboxes(dialog, kSearchboxes);
  Placedialog(dialog, gDefaultfont);  // after the dialog has its final size
  Rewritefields(dialog, state);
  HWND first = GetDlgItem(dialog, IDC_LONG_HEX);
  if (!first) first = GetDlgItem(dialog, IDC_LONG_UNSIGNED);
  SetFocus(first);
  SendMessageA(first, EM_SETSEL, 0, -1);
  Postfirstchar(first, state.firstchar);
}

INT_PTR CALLBACK Longdialogproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = Dialogstate<Longdialog>(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG:
      Initialise(dialog, *reinterpret_cast<Longdialog*>(lparam));
      return FALSE;  // the focus is set
    case WM_COMMAND: {
      if (!state) break;
      const int id = LOWORD(wparam);
      const int code = HIWORD(wparam);
      if (id == IDOK) return EndDialog(dialog, 0), TRUE;
      if (id == IDCANCEL) return EndDialog(dialog, -1), TRUE;
      Followcheckboxes(dialog, wparam, kSearchboxes);
      const Fieldform* field = Findfield(id);
      if (!field) break;
      if (code == EN_SETFOCUS) state->source = id;
      if (code == EN_UPDATE && id == state->source) {
        state->value = Parselongfield(field->form, Controltext(dialog, id), state->value, state->size, field->byte);
        Rewritefields(dialog, *state);
      }
      return TRUE;
    }
  }
  return FALSE;
}

const char* Longtemplate(int mode) {
  const bool hexonly = mode & GETLONG_HEXONLY;
  const bool aligned = mode & GETLONG_ALIGNED;
  if (hexonly && aligned) return "DIA_GET_LONG_HEXALIGN";
  if (aligned) return "DIA_GET_LONG_ALIGN";
  if (hexonly) return "DIA_GET_LONG_HEXONLY";
  return "DIA_GET_LONG";
}

bool Ishexdigit(int c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int Runlongdialog(const char* name, Longdialog& state, uint32_t* value, int x, int y) {
  const Dialogpoint point(x, y);
  const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), name, Dialogowner(), Longdialogproc,
                                         reinterpret_cast<LPARAM>(&state));
  if (result != 0) return -1;
  *value = state.value & Sizemask(state.size);
  return 0;
}

}  // namespace

int Getlongxy(const char* title, uint32_t* value, int size, int firstchar, int mode, int x, int y) {
  if (!title || !value || (size != 1 && size != 2 && size != 4)) return -1;
  firstchar &= 0xFF;
  if (!Ishexdigit(firstchar)) firstchar = 0;
  Longdialog state{title, firstchar ? 0 : *value & Sizemask(size), size, firstchar, mode};
  return Runlongdialog(Longtemplate(mode), state, value, x, y);
}

int Getregxy(const char* title, uint32_t* value, int firstchar, int x, int y) {
  if (!title || !value) return -1;
  firstchar &= 0xFF;
  if (!Ishexdigit(firstchar)) firstchar = 0;
  Longdialog state{title, firstchar ? 0 : *value, 4, firstchar, 0};
  return Runlongdialog("DIA_GET_REG", state, value, x, y);
}

int Getlinexy(const char* title, uint32_t* line, int x, int y) {
  if (!title || !line) return -1;
  Longdialog state{title, *line, 4, 0, 0};
  return Runlongdialog("DIA_GET_LINE", state, line, x, y);
}
