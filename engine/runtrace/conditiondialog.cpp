// The dialog that edits the run trace's pause conditions. It works on a copy, which replaces the conditions only
// after OK.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/text.h"
#include "engine/runtrace/conditions.h"
#include "engine/session/runstate.h"
#include "framework/dialogs/dialogstatics.h"
#include "framework/dialogs/history.h"
#include "framework/dialogs/sequence.h"
#include "karveth/names.h"
#include "karveth/runtrace.h"
#include "resources/dialogs/dialogs.h"

namespace {

constexpr char kHint[] = "In command, R8, R32, RA, RB and CONST match any register or constant";

struct Tracedialog {
  int font;
  int32_t inrange, outrange, conditionactive, suspicious, countactive, commandsactive;
  Tracerange in, out;
  uint32_t limit, count;
  Sequencemodel models[SEQUENCE_SLOTS][SEQUENCE_ALTERNATIVES];
  Redline redline;
};

void Takeconditions(Tracedialog& d) {
  d.inrange = gTraceinrange;
  d.in = gTracein;
  d.outrange = gTraceoutrange;
  d.out = gTraceout;
  d.conditionactive = gTraceconditionactive;
  d.suspicious = gTracesuspicious;
  d.countactive = gTracecountactive;
  d.limit = gTracecountlimit;
  d.count = static_cast<uint32_t>(gTracecount);
  d.commandsactive = gTracecommandsactive;
}

void Giveconditions(const Tracedialog& d, const std::string& condition, const std::string& commands) {
  gTraceinrange = d.inrange;
  gTracein = d.in;
  gTraceoutrange = d.outrange;
  gTraceout = d.out;
  gTraceconditionactive = d.conditionactive;
  Copytext(gTracecondition, condition);
  gTracesuspicious = d.suspicious;
  gTracecountactive = d.countactive;
  gTracecountlimit = d.limit;
  gTracecount = static_cast<int32_t>(d.count);
  gTracecommandsactive = d.commandsactive;
  Copytext(gTracecommandtext, commands);
  std::memcpy(gTracecommandmodels, d.models, sizeof(gTracecommandmodels));
}

void Sethex(HWND dialog, int id, uint32_t value) { SetDlgItemTextA(dialog, id, Formatted("%08X", value).c_str()); }

uint32_t Readhex(HWND dialog, int id) {
  unsigned value = 0;
  if (std::sscanf(Controltext(dialog, id).c_str(), "%X", &value) != 1) value = 0;
  Sethex(dialog, id, value);
  return value;
}

uint32_t Readlimit(HWND dialog) {
  unsigned value = 0;
  if (std::sscanf(Controltext(dialog, IDC_TRACE_LIMIT).c_str(), "%u", &value) != 1) value = 0;
  SetDlgItemTextA(dialog, IDC_TRACE_LIMIT, Formatted("%u.", value).c_str());
  return value;
}

void Showcount(HWND dialog, const Tracedialog& d) {
  SetDlgItemTextA(dialog, IDC_TRACE_CURRENT, Formatted(" %u.", d.count).c_str());
}

void Initialise(HWND dialog, Tracedialog& d) {
  d.redline.id = IDC_TRACE_HINT;
  d.redline.active = false;  // a hint until the first error
  Applydialogfont(GetDlgItem(dialog, IDC_TRACE_EXPRESSION), d.font);
  Applydialogfont(GetDlgItem(dialog, IDC_TRACE_COMMANDTEXT), d.font);
  Setcheck(dialog, IDC_TRACE_INRANGE, d.inrange);
  Sethex(dialog, IDC_TRACE_INSTART, d.in.start);
  Sethex(dialog, IDC_TRACE_INEND, d.in.end);
  Setcheck(dialog, IDC_TRACE_OUTRANGE, d.outrange);
  Sethex(dialog, IDC_TRACE_OUTSTART, d.out.start);
  Sethex(dialog, IDC_TRACE_OUTEND, d.out.end);
  Setcheck(dialog, IDC_TRACE_CONDITION, d.conditionactive);
  HWND combo = GetDlgItem(dialog, IDC_TRACE_EXPRESSION);
  Fillhistory(combo, NAMETYPE_HISTTRACECOND);
  SetWindowTextA(combo, gTracecondition);
  Setcheck(dialog, IDC_TRACE_SUSPICIOUS, d.suspicious);
  Setcheck(dialog, IDC_TRACE_COUNT, d.countactive);
  SetDlgItemTextA(dialog, IDC_TRACE_LIMIT, Formatted("%u.", d.limit).c_str());
  Showcount(dialog, d);
  Setcheck(dialog, IDC_TRACE_COMMANDS, d.commandsactive);
  HWND commands = GetDlgItem(dialog, IDC_TRACE_COMMANDTEXT);
  SendMessageA(commands, EM_LIMITTEXT, TRACECOMMANDTEXTLEN - 1, 0);
  SetWindowTextA(commands, gTracecommandtext);
  SetDlgItemTextA(dialog, IDC_TRACE_HINT, kHint);
}

bool Refuse(HWND dialog, Tracedialog& d, const char* message, int focus) {
  d.redline.Show(dialog, message);
  SetFocus(GetDlgItem(dialog, focus));
  return false;
}

// The checks of OK, in order; false after showing the first failure.
bool Accept(HWND dialog, Tracedialog& d, std::string& condition, std::string& commands) {
  d.in = {Readhex(dialog, IDC_TRACE_INSTART), Readhex(dialog, IDC_TRACE_INEND)};
  d.out = {Readhex(dialog, IDC_TRACE_OUTSTART), Readhex(dialog, IDC_TRACE_OUTEND)};
  d.limit = Readlimit(dialog);
  condition = Controltext(dialog, IDC_TRACE_EXPRESSION).substr(0, TEXTLEN - 1);
  commands = Controltext(dialog, IDC_TRACE_COMMANDTEXT).substr(0, TRACECOMMANDTEXTLEN - 1);
  if (d.inrange && d.in.start >= d.in.end) return Refuse(dialog, d, "Invalid IN range", IDC_TRACE_INSTART);
  if (d.outrange && d.out.start >= d.out.end) return Refuse(dialog, d, "Invalid OUTSIDE range", IDC_TRACE_OUTSTART);
  if (d.conditionactive && Trim(condition).empty())
    return Refuse(dialog, d, "Condition is empty", IDC_TRACE_EXPRESSION);
  if (d.countactive && d.limit == 0) return Refuse(dialog, d, "Trace count is 0", IDC_TRACE_LIMIT);
  if (d.commandsactive) {
    const Sequenceerror error = Parsesequence(commands, d.models, SEQUENCE_TRACE);
    if (!error.message.empty()) {
      Refuse(dialog, d, error.message.c_str(), IDC_TRACE_COMMANDTEXT);
      const int caret = error.line + error.column;
      SendDlgItemMessageA(dialog, IDC_TRACE_COMMANDTEXT, EM_SETSEL, caret, caret);
      SendDlgItemMessageA(dialog, IDC_TRACE_COMMANDTEXT, EM_SCROLLCARET, 0, 0);
      return false;
    }
  }
  return true;
}

INT_PTR CALLBACK Traceconditionproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* d = Dialogstate<Tracedialog>(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG:
      Initialise(dialog, *reinterpret_cast<Tracedialog*>(lparam));
      return TRUE;
    case WM_CTLCOLORSTATIC:
      if (d) return Redlinecolour(d->redline, dialog, wparam, lparam);
      break;
    case WM_COMMAND: {
      if (!d) break;
      const int id = LOWORD(wparam);
      const bool clicked = HIWORD(wparam) == BN_CLICKED;
      switch (id) {
        case IDC_TRACE_INRANGE:
          if (clicked) d->inrange = Ischecked(dialog, id);
          return TRUE;
        case IDC_TRACE_OUTRANGE:
          if (clicked) d->outrange = Ischecked(dialog, id);
          return TRUE;
        case IDC_TRACE_CONDITION:
          if (clicked) d->conditionactive = Ischecked(dialog, id);
          return TRUE;
        case IDC_TRACE_SUSPICIOUS:
          if (clicked) d->suspicious = Ischecked(dialog, id);
          return TRUE;
        case IDC_TRACE_COMMANDS:
          if (clicked) d->commandsactive = Ischecked(dialog, id);
          return TRUE;
        case IDC_TRACE_COUNT:
          if (!clicked) return TRUE;
          d->countactive = Ischecked(dialog, id);
          d->limit = Readlimit(dialog);
          if (!d->countactive) d->count = 0;
          Showcount(dialog, *d);
          return TRUE;
        case IDC_TRACE_RESET:
          d->count = 0;
          Showcount(dialog, *d);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, -1); return TRUE;
        case IDOK: {
          std::string condition, commands;
          if (!Accept(dialog, *d, condition, commands)) return TRUE;
          if (!Trim(condition).empty()) Addtohistory(NAMETYPE_HISTTRACECOND, condition);
          Giveconditions(*d, condition, commands);
          EndDialog(dialog, 0);
          return TRUE;
        }
        default: break;
      }
      break;
    }
    default: break;
  }
  return FALSE;
}

}  // namespace

int Edittracecondition(int font) {
  Tracedialog state{};
  state.font = font;
  Takeconditions(state);
  std::memcpy(state.models, gTracecommandmodels, sizeof(state.models));
  DialogBoxParamA(GetModuleHandleA(nullptr), "DIA_TRACE", Dialogowner(), Traceconditionproc,
                  reinterpret_cast<LPARAM>(&state));
  return 0;
}
