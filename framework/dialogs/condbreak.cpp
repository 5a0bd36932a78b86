// The conditional log breakpoint dialog: condition, explanation, the logged expression and how it is decoded, when
// to pause and when to log, the pass count and the plug-ins' command lines. It writes the breakpoint's names; its
// caller sets or deletes the breakpoint itself.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/objects/objects.h"
#include "base/range.h"
#include "codec/known/known.h"
#include "engine/calldll/calldll.h"
#include "framework/dialogs/breakpointnames.h"
#include "framework/dialogs/dialogstatics.h"
#include "framework/dialogs/history.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/dialogs.h"
#include "karveth/disasm.h"
#include "karveth/dump.h"
#include "karveth/infowindows.h"
#include "karveth/known.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/platform.h"
#include "karveth/threads.h"
#include "resources/dialogs/dialogs.h"

namespace {

constexpr int kExpressionlength = 242;
enum : uint32_t {
  NAMING_IMPORT = 0x20000,
  NAMING_EXPORT = 0x10000,
  NAMING_LABEL = 0x80000,
};

struct Condbreak {
  uint32_t address;
  uint32_t passcount;
  uint32_t naming;
  int font;
  uint32_t flags = 0;
};

// Radio buttons of one choice, "Never", "On condition", "Always", and the flag bits the last two stand for.
struct Choice {
  int never, oncondition, always;
  uint32_t oncondbit, alwaysbit;
};
constexpr Choice kPause{IDC_CB_PAUSENEVER, IDC_CB_PAUSECOND, IDC_CB_PAUSEALWAYS, 0, BPLOG_ALWAYSPAUSE};
constexpr Choice kLogexpression{IDC_CB_EXPRNEVER, IDC_CB_EXPRCOND, IDC_CB_EXPRALWAYS, BPLOG_EXPRONCOND,
                                BPLOG_EXPRALWAYS};
constexpr Choice kLogarguments{IDC_CB_ARGSNEVER, IDC_CB_ARGSCOND, IDC_CB_ARGSALWAYS, BPLOG_ARGSONCOND,
                               BPLOG_ARGSALWAYS};

std::string Name(uint32_t address, int type) {
  char text[TEXTLEN] = {};
  Findname(address, type, text);
  return text;
}

std::string Addresstext(const Condbreak& state) {
  std::string text;
  if (state.naming == 0) {
    char symbol[TEXTLEN] = {};
    Decodeaddress(state.address, 0, 0, symbol, TEXTLEN, nullptr);
    text = symbol;
  }
  if (text.empty()) text = Name(state.address, NAMETYPE_LIBRARY);
  if (text.empty() || (state.naming & NAMING_IMPORT)) text = Name(state.address, NAMETYPE_IMPORT);
  if (text.empty() || (state.naming & NAMING_EXPORT)) text = Name(state.address, NAMETYPE_EXPORT);
  if (text.empty() || (state.naming & NAMING_LABEL)) text = Name(state.address, NAMETYPE_LABEL);
  if (text.empty()) {
    char hex[16];
    std::snprintf(hex, sizeof(hex), "%08X", static_cast<unsigned>(state.address));
    text = hex;
  }
  return text;
}

void Setchoice(HWND dialog, const Choice& choice, uint32_t flags) {
  int id = choice.oncondition;
  if (choice.oncondbit == 0 && (flags & BPLOG_NEVERPAUSE)) id = choice.never;
  else if (flags & choice.alwaysbit) id = choice.always;
  else if (choice.oncondbit != 0 && !(flags & choice.oncondbit)) id = choice.never;
  CheckRadioButton(dialog, choice.never, choice.always, id);
}

uint32_t Readpasscount(HWND dialog) {
  return static_cast<uint32_t>(std::strtoul(Controltext(dialog, IDC_CB_PASSCOUNT).c_str(), nullptr, 10));
}
void Writepasscount(HWND dialog, uint32_t count) {
  char text[24];
  std::snprintf(text, sizeof(text), " %u.", static_cast<unsigned>(count));
  SetDlgItemTextA(dialog, IDC_CB_PASSCOUNT, text);
}

void Initialise(HWND dialog, Condbreak& state) {
  Placedialog(dialog, state.font);
  const std::string condition = Name(state.address, NAMETYPE_BPCONDITION);
  const std::string explanation = Name(state.address, NAMETYPE_BPEXPLANATION);
  const std::string commands = Name(state.address, NAMETYPE_BPCOMMANDS);
  const auto log = Parselogname(Name(state.address, NAMETYPE_BPLOG));
  struct Combo {
    int id, history, limit;
    std::string text;
  };
  const Combo combos[] = {{IDC_CB_CONDITION, NAMETYPE_HISTCONDITION, TEXTLEN - 1, condition},
                          {IDC_CB_EXPLANATION, NAMETYPE_HISTEXPLANATION, TEXTLEN - 1, explanation},
                          {IDC_CB_EXPRESSION, NAMETYPE_HISTLOGEXPR, kExpressionlength, log ? log->expression : ""}};
  for (const auto& combo : combos) {
    HWND control = GetDlgItem(dialog, combo.id);
    Applydialogfont(control, state.font, false);  // this dialog takes the specified font whatever its height
    Fillhistory(control, combo.history, combo.limit);
    SetWindowTextA(control, combo.text.c_str());
  }
  const bool permanent = (Getbreakpointtypecount(state.address, nullptr) & (BPTYPE_ACTIVE | BPTYPE_DISABLED)) != 0;
  state.flags = Openingflags(log, !condition.empty(), permanent);
  HWND decoding = GetDlgItem(dialog, IDC_CB_DECODING);
  for (const auto& entry : Decodings()) SendMessageA(decoding, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.text));
  SendMessageA(decoding, CB_SETCURSEL, log ? Finddecoding(log->prefix) : 0, 0);
  Calldecode decode{};
  Initcalldecode(&decode);
  if (Preparecalldecode(&decode, 0, state.address, 0, 1) != 0) {
    for (int id : {IDC_CB_ARGSNEVER, IDC_CB_ARGSCOND, IDC_CB_ARGSALWAYS}) EnableWindow(GetDlgItem(dialog, id), FALSE);
    state.flags &= ~(BPLOG_ARGSONCOND | BPLOG_ARGSALWAYS);
  }
  Setchoice(dialog, kPause, state.flags);
  Setchoice(dialog, kLogexpression, state.flags);
  Setchoice(dialog, kLogarguments, state.flags);
  Writepasscount(dialog, state.passcount);
  Applydialogfont(GetDlgItem(dialog, IDC_CB_COMMANDS), state.font, false);
  SendDlgItemMessageA(dialog, IDC_CB_COMMANDS, EM_LIMITTEXT, TEXTLEN - 1, 0);
  SetDlgItemTextA(dialog, IDC_CB_COMMANDS, commands.c_str());
  EnableWindow(GetDlgItem(dialog, IDOK), state.flags != BPLOG_NEVERPAUSE);
  const bool modify = !condition.empty() || log || !commands.empty();
  const std::string caption =
      std::string(modify ? "Modify" : "Set") + " conditional log breakpoint at " + Addresstext(state);
  SetWindowTextA(dialog, caption.c_str());
}

// The flags after a radio button of a choice was clicked.
uint32_t Chosen(uint32_t flags, const Choice& choice, int id) {
  if (choice.oncondbit == 0) {  // pausing
    flags &= ~(BPLOG_NEVERPAUSE | BPLOG_ALWAYSPAUSE);
    if (id == choice.never) flags |= BPLOG_NEVERPAUSE;
    if (id == choice.always) flags |= BPLOG_ALWAYSPAUSE;
    return flags;
  }
  flags &= ~(choice.oncondbit | choice.alwaysbit);
  if (id == choice.oncondition) flags |= choice.oncondbit;
  if (id == choice.always) flags |= choice.alwaysbit;
  return flags;
}

void Store(HWND dialog, Condbreak& state) {
  const bool never = state.flags == BPLOG_NEVERPAUSE;
  const std::string condition = never ? "" : Controltext(dialog, IDC_CB_CONDITION).substr(0, TEXTLEN - 1);
  const std::string explanation = never ? "" : Controltext(dialog, IDC_CB_EXPLANATION).substr(0, TEXTLEN - 1);
  Insertname(state.address, NAMETYPE_BPCONDITION, condition.c_str());
  Addtohistory(NAMETYPE_HISTCONDITION, condition);
  Insertname(state.address, NAMETYPE_BPEXPLANATION, explanation.c_str());
  Addtohistory(NAMETYPE_HISTEXPLANATION, explanation);
  const std::string expression = Controltext(dialog, IDC_CB_EXPRESSION).substr(0, kExpressionlength);
  const int decoding = static_cast<int>(SendDlgItemMessageA(dialog, IDC_CB_DECODING, CB_GETCURSEL, 0, 0));
  const std::string log = Conditionallogname(state.flags, !condition.empty(), expression, decoding);
  Insertname(state.address, NAMETYPE_BPLOG, log.c_str());
  if (!log.empty() && log.size() > 1) Addtohistory(NAMETYPE_HISTLOGEXPR, expression);
  state.passcount = Readpasscount(dialog);
  if (!never) {
    std::string commands = Controltext(dialog, IDC_CB_COMMANDS).substr(0, TEXTLEN - 1);
    commands.erase(0, commands.find_first_not_of("\r\n "));
    Insertname(state.address, NAMETYPE_BPCOMMANDS, commands.c_str());
  }
}

INT_PTR CALLBACK Condbreakproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = Dialogstate<Condbreak>(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG:
      Initialise(dialog, *reinterpret_cast<Condbreak*>(lparam));
      return TRUE;
    case WM_COMMAND: {
      if (!state) break;
      const int id = LOWORD(wparam);
      if (id == IDOK) {
        Store(dialog, *state);
        return EndDialog(dialog, state->flags == BPLOG_NEVERPAUSE ? 1 : 0), TRUE;
      }
      if (id == IDCANCEL) return EndDialog(dialog, -1), TRUE;
      for (const Choice* choice : {&kPause, &kLogexpression, &kLogarguments}) {
        if (id < choice->never || id > choice->always || HIWORD(wparam) != BN_CLICKED) continue;
        state->flags = Chosen(state->flags, *choice, id);
        if (id != choice->never) EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
        Writepasscount(dialog, Readpasscount(dialog));
        return TRUE;
      }
      break;
    }
  }
  return FALSE;
}

}  // namespace

int Editcondbreakxy(uint32_t address, uint32_t* passcount, uint32_t namingflags, int font, int x, int y) {
  if (address == 0) return -1;
  const Dialogpoint point(x, y);
  Condbreak state{address, 0, namingflags, font};
  Getbreakpointtypecount(address, &state.passcount);
  const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), "DIA_COND_BREAK", Dialogowner(), Condbreakproc,
                                         reinterpret_cast<LPARAM>(&state));
  if (passcount) *passcount = state.passcount;
  return static_cast<int>(result);
}
