// The WinProc breakpoint dialog: a breakpoint on a window procedure that stops or logs only for the chosen messages
// of the chosen windows. It writes the breakpoint's names; its caller sets or deletes the breakpoint.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/settings/options.h"
#include "framework/dialogs/breakpointnames.h"
#include "framework/dialogs/dialogstatics.h"
#include "karveth/dialogs.h"
#include "karveth/names.h"
#include "resources/dialogs/dialogs.h"

namespace {

constexpr int kScopeids[] = {IDC_WP_ANYWINDOW, IDC_WP_SAMETITLE, IDC_WP_THISWINDOW};

struct Winprocbreak {
  HWND window;
  uint32_t address;
  uint32_t passcount;
  int font;
  uint32_t flags = 0;
  int scope = 0;
  std::vector<Messageentry> messages;
};

std::string Name(uint32_t address, int type) {
  char text[TEXTLEN] = {};
  Findname(address, type, text);
  return text;
}

std::string Windowtitle(HWND window) {
  char title[TEXTLEN] = {};
  if (window) GetWindowTextA(window, title, sizeof(title));
  return title;
}

void Fillmessages(HWND dialog, Winprocbreak& state, const std::string& select) {
  state.messages = Buildmessagelist(gSortmessagesbyname != 0);
  HWND combo = GetDlgItem(dialog, IDC_WP_MESSAGES);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  int selected = 0;
  for (size_t i = 0; i < state.messages.size(); i++) {
    const std::string shown = " " + state.messages[i].display;
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    if (shown == select) selected = static_cast<int>(i);
  }
  SendMessageA(combo, CB_SETCURSEL, selected, 0);
}

void Writepasscount(HWND dialog, uint32_t count) {
  char text[24];
  std::snprintf(text, sizeof(text), " %u.", static_cast<unsigned>(count));
  SetDlgItemTextA(dialog, IDC_WP_PASSCOUNT, text);
}

void Initialise(HWND dialog, Winprocbreak& state) {
  Placedialog(dialog, state.font);
  HWND combo = GetDlgItem(dialog, IDC_WP_MESSAGES);
  // The message list always takes a font of its own, also where the other dialogs keep the template's.
  Applyfontindex(combo, Limitedfont(gDialogfontmode == 2 ? gDialogfont : state.font));
  if (state.window && !IsWindow(state.window)) state.window = nullptr;
  std::string messagecondition;
  if (Name(state.address, NAMETYPE_BPEXPLANATION) == kWinprocexplanation) {
    const Winprocparts parts = Parsewinproccondition(Name(state.address, NAMETYPE_BPCONDITION));
    state.scope = parts.scope;
    messagecondition = parts.messagecondition;
  } else {
    state.scope = gWinprocbreaktype;
  }
  state.messages = Buildmessagelist(gSortmessagesbyname != 0);
  int selected = 0;
  for (size_t i = 0; i < state.messages.size(); i++) {
    if (state.messages[i].condition == messagecondition) {
      selected = static_cast<int>(i);
      break;
    }
  }
  Fillmessages(dialog, state, " " + state.messages[selected].display);
  Setcheck(dialog, IDC_WP_SORT, gSortmessagesbyname);
  const bool titled = !Windowtitle(state.window).empty();
  if (!state.window) {
    state.scope = WINPROC_ANYWINDOW;
    EnableWindow(GetDlgItem(dialog, IDC_WP_SAMETITLE), FALSE);
    EnableWindow(GetDlgItem(dialog, IDC_WP_THISWINDOW), FALSE);
  } else if (!titled) {
    if (state.scope != WINPROC_THISWINDOW) state.scope = WINPROC_ANYWINDOW;
    EnableWindow(GetDlgItem(dialog, IDC_WP_SAMETITLE), FALSE);
  }
  if (state.scope < 0 || state.scope > 2) state.scope = WINPROC_ANYWINDOW;
  CheckRadioButton(dialog, IDC_WP_ANYWINDOW, IDC_WP_THISWINDOW, kScopeids[state.scope]);
  const auto log = Parselogname(Name(state.address, NAMETYPE_BPLOG));
  state.flags = log ? log->flags & BPLOG_WINPROCFLAGS : 0;
  CheckRadioButton(dialog, IDC_WP_PAUSENEVER, IDC_WP_PAUSEMESSAGE,
                   (state.flags & BPLOG_NEVERPAUSE) ? IDC_WP_PAUSENEVER : IDC_WP_PAUSEMESSAGE);
  CheckRadioButton(dialog, IDC_WP_LOGNEVER, IDC_WP_LOGMESSAGE,
                   (state.flags & BPLOG_ARGSONCOND) ? IDC_WP_LOGMESSAGE : IDC_WP_LOGNEVER);
  Writepasscount(dialog, state.passcount);
  SetFocus(GetDlgItem(dialog, IDOK));
}

int Store(HWND dialog, Winprocbreak& state) {
  const int entry = static_cast<int>(SendDlgItemMessageA(dialog, IDC_WP_MESSAGES, CB_GETCURSEL, 0, 0));
  const std::string condition =
      entry >= 0 && entry < static_cast<int>(state.messages.size()) ? state.messages[entry].condition : "";
  const Winprocnames names = Winprocbreaknames(state.flags, entry < 0 ? 0 : entry, state.scope, condition,
                                               Windowtitle(state.window),
                                               static_cast<uint32_t>(reinterpret_cast<uintptr_t>(state.window)));
  Insertname(state.address, NAMETYPE_BPCONDITION, names.condition.c_str());
  Insertname(state.address, NAMETYPE_BPEXPLANATION, names.explanation.c_str());
  Insertname(state.address, NAMETYPE_BPLOG, names.log.c_str());
  if (names.explanation.empty()) Insertname(state.address, NAMETYPE_BPCOMMANDS, "");
  state.passcount =
      static_cast<uint32_t>(std::strtoul(Controltext(dialog, IDC_WP_PASSCOUNT).c_str(), nullptr, 10));
  return names.deletebreakpoint ? 1 : 0;
}

INT_PTR CALLBACK Winprocproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = Dialogstate<Winprocbreak>(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG:
      Initialise(dialog, *reinterpret_cast<Winprocbreak*>(lparam));
      return FALSE;
    case WM_COMMAND: {
      if (!state) break;
      const int id = LOWORD(wparam);
      switch (id) {
        case IDOK: return EndDialog(dialog, Store(dialog, *state)), TRUE;
        case IDCANCEL: return EndDialog(dialog, -1), TRUE;
        case IDC_WP_SORT:
          gSortmessagesbyname = Ischecked(dialog, id);
          Fillmessages(dialog, *state, Controltext(dialog, IDC_WP_MESSAGES));
          return TRUE;
        case IDC_WP_ANYWINDOW:
        case IDC_WP_SAMETITLE:
        case IDC_WP_THISWINDOW:
          state->scope = id - IDC_WP_ANYWINDOW;
          gWinprocbreaktype = state->scope;
          return TRUE;
        case IDC_WP_PAUSENEVER: state->flags |= BPLOG_NEVERPAUSE; return TRUE;
        case IDC_WP_PAUSEMESSAGE: state->flags &= ~BPLOG_NEVERPAUSE; return TRUE;
        case IDC_WP_LOGNEVER: state->flags &= ~BPLOG_ARGSONCOND; return TRUE;
        case IDC_WP_LOGMESSAGE: state->flags |= BPLOG_ARGSONCOND; return TRUE;
      }
      break;
    }
  }
  return FALSE;
}

}  // namespace

int Editwinprocbreakxy(HWND window, uint32_t address, uint32_t* passcount, int font, int x, int y) {
  if (address == 0) return -1;
  const Dialogpoint point(x, y);
  Winprocbreak state{window, address, passcount ? *passcount : 0, font};
  const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), "DIA_WPROC_BREAK", Dialogowner(), Winprocproc,
                                         reinterpret_cast<LPARAM>(&state));
  if (passcount) *passcount = state.passcount;
  return static_cast<int>(result);
}
