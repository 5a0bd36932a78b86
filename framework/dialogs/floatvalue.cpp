// The floating-point and vector register dialogs: a float of 4, 8 or 10 bytes as a number and as raw hexadecimal,
// and the MMX, 3DNow! and SSE registers by their elements.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "engine/settings/options.h"
#include "framework/dialogs/dialogstatics.h"
#include "framework/dialogs/valuefields.h"
#include "karveth/dialogs.h"
#include "karveth/disasm.h"
#include "resources/dialogs/dialogs.h"

namespace {

constexpr Checkbinding kFloatboxes[] = {{IDC_FLOAT_TAG, &gModifyfputag},
                                        {IDC_FLOAT_ENTIREBLOCK, &gGlobalsearch},
                                        {IDC_FLOAT_ALIGNED, &gAlignedsearch},
                                        {IDC_FLOAT_MARGIN, &gErrormargin}};

struct Floatdialog {
  const char* title;
  uint8_t bytes[16];
  int size;
  int firstchar;
  int mode;
  bool tag;  // offers "Modify associated tag"
  int source = 0;
};

std::string Floattext(const uint8_t* bytes, int size) {
  char text[TEXTLEN] = {};
  if (size == 4) {
    float value;
    std::memcpy(&value, bytes, 4);
    Printfloat4(text, value);
  } else if (size == 8) {
    double value;
    std::memcpy(&value, bytes, 8);
    Printfloat8(text, value);
  } else {
    long double value = 0;
    std::memcpy(&value, bytes, 10);
    Printfloat10(text, value);
  }
  return text;
}

void Parsefloat(const std::string& text, uint8_t* bytes, int size) {
  std::memset(bytes, 0, 10);
  const long double value = std::strtold(text.c_str(), nullptr);
  if (size == 4) {
    const float single = static_cast<float>(value);
    std::memcpy(bytes, &single, 4);
  } else if (size == 8) {
    const double dbl = static_cast<double>(value);
    std::memcpy(bytes, &dbl, 8);
  } else {
    std::memcpy(bytes, &value, 10);
  }
}

void Rewritefloat(HWND dialog, const Floatdialog& state) {
  if (state.source != IDC_FLOAT_VALUE) SetDlgItemTextA(dialog, IDC_FLOAT_VALUE, Floattext(state.bytes, state.size).c_str());
  if (state.source != IDC_FLOAT_HEX)
    SetDlgItemTextA(dialog, IDC_FLOAT_HEX,
                    Formathexfloat(std::span<const uint8_t>(state.bytes, static_cast<size_t>(state.size))).c_str());
}

INT_PTR CALLBACK Floatproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = Dialogstate<Floatdialog>(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG: {
      if (state->title) SetWindowTextA(dialog, state->title);
      SendDlgItemMessageA(dialog, IDC_FLOAT_VALUE, EM_LIMITTEXT, 255, 0);
      SendDlgItemMessageA(dialog, IDC_FLOAT_HEX, EM_LIMITTEXT, 255, 0);
      if (!state->tag) DestroyWindow(GetDlgItem(dialog, IDC_FLOAT_TAG));  // shares its row with "Entire block"
      if (!(state->mode & GETFLOAT_ENTIREBLOCK) || state->tag) Removecontrolrow(dialog, IDC_FLOAT_ENTIREBLOCK);
      Showcheckboxes(dialog, kFloatboxes);
      Placedialog(dialog, gDefaultfont);
      Rewritefloat(dialog, *state);
      HWND first = GetDlgItem(dialog, IDC_FLOAT_VALUE);
      SetFocus(first);
      SendMessageA(first, EM_SETSEL, 0, -1);
      Postfirstchar(first, state->firstchar);
      return FALSE;
    }
    case WM_COMMAND: {
      if (!state) break;
      const int id = LOWORD(wparam), code = HIWORD(wparam);
      Followcheckboxes(dialog, wparam, kFloatboxes);
      switch (id) {
        case IDOK: return EndDialog(dialog, 0), TRUE;
        case IDCANCEL: return EndDialog(dialog, -1), TRUE;
        case IDC_FLOAT_VALUE:
        case IDC_FLOAT_HEX:
          if (code == EN_SETFOCUS) state->source = id;
          if (code == EN_UPDATE && id == state->source) {
            const std::string text = Controltext(dialog, id);
            if (id == IDC_FLOAT_VALUE) Parsefloat(text, state->bytes, state->size);
            else Parsehexbytes(text, std::span<uint8_t>(state->bytes, static_cast<size_t>(state->size)));
            Rewritefloat(dialog, *state);
          }
          return TRUE;
      }
      break;
    }
  }
  return FALSE;
}


int Runfloat(Floatdialog& state, void* value, int x, int y) {
  const Dialogpoint point(x, y);
  const char* name = (state.mode & GETFLOAT_ALIGNED) ? "DIA_GET_FLOAT_ALIGN" : "DIA_GET_FLOAT";
  if (DialogBoxParamA(GetModuleHandleA(nullptr), name, Dialogowner(), Floatproc, reinterpret_cast<LPARAM>(&state)) !=
      0)
    return -1;
  std::memcpy(value, state.bytes, static_cast<size_t>(state.size));
  return 0;
}

// The vector registers: each field shows one element of the caller's bytes, edited in place.
struct Element {
  int id;
  int offset;  // in bytes
  int width;   // 1, 2, 4 bytes; 0 for a single float
};
constexpr Element kMmxelements[] = {
    {4111, 7, 1}, {4110, 6, 1}, {4109, 5, 1}, {4108, 4, 1}, {4107, 3, 1}, {4106, 2, 1}, {4105, 1, 1},
    {4104, 0, 1}, {4118, 6, 2}, {4116, 4, 2}, {4114, 2, 2}, {4112, 0, 2}, {4124, 4, 4}, {4120, 0, 4},
};
constexpr Element k3dnowelements[] = {
    {4401, 4, 0}, {4402, 0, 0}, {4403, 4, 4}, {4404, 0, 4},
};
constexpr Element kSseelements[] = {
    {5201, 12, 0}, {5202, 8, 0}, {5203, 4, 0}, {5204, 0, 0},
    {5205, 12, 4}, {5206, 8, 4}, {5207, 4, 4}, {5208, 0, 4},
};

struct Vectordialog {
  const char* title;
  uint8_t* bytes;
  std::span<const Element> elements;
  bool mmx;
  int source = 0;
};

uint32_t Readelement(const uint8_t* bytes, const Element& e) {
  uint32_t value = 0;
  std::memcpy(&value, bytes + e.offset, e.width ? e.width : 4);
  return value;
}

std::string Elementtext(const Vectordialog& state, const Element& e) {
  const uint32_t value = Readelement(state.bytes, e);
  char text[TEXTLEN] = {};
  if (e.width == 0) {
    float single;
    std::memcpy(&single, &value, 4);
    Printfloat4(text, single);
    return text;
  }
  const int form = state.mmx ? gMmxmode : 0;
  const int digits = 2 * e.width;
  if (form == 1) {
    const int32_t signedvalue = e.width == 1   ? static_cast<int8_t>(value)
                                : e.width == 2 ? static_cast<int16_t>(value)
                                               : static_cast<int32_t>(value);
    std::snprintf(text, sizeof(text), "%i.", static_cast<int>(signedvalue));
  } else if (form == 2) {
    std::snprintf(text, sizeof(text), "%u.", static_cast<unsigned>(value));
  } else {
    std::snprintf(text, sizeof(text), "%0*X", digits, static_cast<unsigned>(value));
  }
  return text;
}

void Parseelement(Vectordialog& state, const Element& e, const std::string& text) {
  uint32_t value;
  if (e.width == 0) {
    const float single = std::strtof(text.c_str(), nullptr);
    std::memcpy(&value, &single, 4);
  } else {
    const int form = state.mmx ? gMmxmode : 0;
    if (form == 1) value = static_cast<uint32_t>(std::strtol(text.c_str(), nullptr, 0));
    else if (form == 2) value = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
    else value = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
  }
  std::memcpy(state.bytes + e.offset, &value, e.width ? e.width : 4);
}

void Rewritevector(HWND dialog, const Vectordialog& state) {
  for (const auto& e : state.elements) {
    if (e.id != state.source) SetDlgItemTextA(dialog, e.id, Elementtext(state, e).c_str());
  }
}

INT_PTR CALLBACK Vectorproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = Dialogstate<Vectordialog>(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG:
      Placedialog(dialog, gDefaultfont);
      if (state->title) SetWindowTextA(dialog, state->title);
      if (state->mmx) CheckRadioButton(dialog, IDC_MMX_HEX, IDC_MMX_UNSIGNED, IDC_MMX_HEX + std::clamp(gMmxmode, 0, 2));
      Rewritevector(dialog, *state);
      return TRUE;
    case WM_COMMAND: {
      if (!state) break;
      const int id = LOWORD(wparam), code = HIWORD(wparam);
      if (id == IDOK) return EndDialog(dialog, 0), TRUE;
      if (id == IDCANCEL) return EndDialog(dialog, -1), TRUE;
      if (state->mmx && id >= IDC_MMX_HEX && id <= IDC_MMX_UNSIGNED && code == BN_CLICKED) {
        gMmxmode = id - IDC_MMX_HEX;
        state->source = 0;
        Rewritevector(dialog, *state);
        return TRUE;
      }
      for (const auto& e : state->elements) {
        if (e.id != id) continue;
        if (code == EN_SETFOCUS) state->source = id;
        if (code == EN_UPDATE && id == state->source) {
          Parseelement(*state, e, Controltext(dialog, id));
          Rewritevector(dialog, *state);
        }
        return TRUE;
      }
      break;
    }
  }
  return FALSE;
}

int Runvector(const char* name, const char* title, uint8_t* value, int size, std::span<const Element> elements,
              bool mmx, int x, int y) {
  if (!title || !value) return -1;
  const Dialogpoint point(x, y);
  uint8_t saved[16];
  std::memcpy(saved, value, static_cast<size_t>(size));
  Vectordialog state{title, value, elements, mmx};
  const INT_PTR result =
      DialogBoxParamA(GetModuleHandleA(nullptr), name, Dialogowner(), Vectorproc, reinterpret_cast<LPARAM>(&state));
  if (result != 0) {
    std::memcpy(value, saved, static_cast<size_t>(size));
    return -1;
  }
  return 0;
}

}  // namespace

int Getfloatxy(const char* title, void* value, int size, int firstchar, int mode, int x, int y) {
  if (!title || !value || (size != 4 && size != 8 && size != 10)) return -1;
  firstchar &= 0xFF;
  Floatdialog state{title, {}, size, firstchar, mode, false};
  if (!firstchar) std::memcpy(state.bytes, value, static_cast<size_t>(size));
  return Runfloat(state, value, x, y);
}

int Getfloat10xy(const char* title, Float80* value, uint8_t* tag, int firstchar, int mode, int x, int y) {
  if (!title || !value) return -1;
  firstchar &= 0xFF;
  Floatdialog state{title, {}, 10, firstchar, mode, tag != nullptr};
  if (!firstchar) std::memcpy(state.bytes, value->bytes, 10);
  if (Runfloat(state, value->bytes, x, y) != 0) return -1;
  if (tag && gModifyfputag) *tag = static_cast<uint8_t>(Fputag(std::span<const uint8_t, 10>(value->bytes, 10)));
  return 0;
}

int Getmmxxy(const char* title, uint8_t* value, int, int x, int y) {
  return Runvector("DIA_GET_MMX", title, value, 8, kMmxelements, true, x, y);
}
int Get3dnowxy(const char* title, uint8_t* value, int, int x, int y) {
  return Runvector("DIA_GET_3DNOW", title, value, 8, k3dnowelements, false, x, y);
}
int Getssexy(const char* title, uint8_t* value, int, int x, int y) {
  return Runvector("DIA_GET_SSE", title, value, 16, kSseelements, false, x, y);
}
