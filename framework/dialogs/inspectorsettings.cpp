// "Inspector settings": the expression of an inspector, the ranges of %A and %B, and the thread whose registers it
// reads.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/text.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "framework/dialogs/dialogstatics.h"
#include "framework/dialogs/history.h"
#include "framework/dialogs/inspectorlimits.h"
#include "framework/dialogs/menudialogs.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "karveth/threads.h"
#include "resources/dialogs/dialogs.h"

namespace {

constexpr char kCputhread[] = "in CPU window";

struct Inspectordialog {
  char* expression;
  int* rows;
  int* columns;
  uint32_t* threadid;
  Inspectorlimits limits;
  bool hex;
};

// Reads both fields in the current mode, limits them, takes the new mode and writes both fields back; `step` is
// added to the field of a spin control first.
void Synclimits(HWND dialog, Inspectordialog& state, bool hex, int rowstep = 0, int columnstep = 0) {
  state.limits = Readinspectorlimits(Controltext(dialog, IDC_INSP_ROWS), Controltext(dialog, IDC_INSP_COLUMNS),
                                     state.hex, state.limits);
  // A field may hold the largest int already: step without overflow.
  state.limits.rows = static_cast<int>(std::clamp<int64_t>(int64_t{state.limits.rows} + rowstep, 1, INT32_MAX));
  state.limits.columns += columnstep;
  state.limits = Readinspectorlimits("", "", false, state.limits);  // limits again after the step
  state.hex = hex;
  SetDlgItemTextA(dialog, IDC_INSP_ROWS, Inspectorlimittext(state.limits.rows, hex).c_str());
  SetDlgItemTextA(dialog, IDC_INSP_COLUMNS, Inspectorlimittext(state.limits.columns, hex).c_str());
}

void Fillthreads(HWND dialog, uint32_t threadid) {
  HWND combo = GetDlgItem(dialog, IDC_INSP_THREAD);
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kCputhread));
  if (threadid != 0 && !Findthread(threadid)) threadid = gMainthreadid;
  int selected = 0;
  const auto* threads = static_cast<const Thread*>(gThreads.items);
  for (int i = 0; threads && i < gThreads.count; ++i) {
    const uint32_t id = threads[i].threadid;
    Text line = Formatted("%08lX", static_cast<unsigned long>(id));
    if (id == gMainthreadid) {
      char name[THREADNAME_SIZE];
      Decodethreadname(name, id, THREADNAME_LONG);
      line = Formatted("%08lX (%s)", static_cast<unsigned long>(id), name);
    }
    const LRESULT index = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    if (id == threadid && threadid != 0) selected = static_cast<int>(index);
  }
  SendMessageA(combo, CB_SETCURSEL, selected, 0);
}

void Initialise(HWND dialog, Inspectordialog& state) {
  HWND combo = GetDlgItem(dialog, IDC_INSP_EXPRESSION);
  Fillhistory(combo, NAMETYPE_HISTINSPECT);
  std::string text = state.expression;
  if (text.empty()) {
    const std::vector<std::string> history = Loadhistory(NAMETYPE_HISTINSPECT);
    if (!history.empty()) text = history.front();
  }
  SetWindowTextA(combo, text.c_str());
  state.limits = {*state.rows, *state.columns};
  state.hex = gHexinspectorlimits != 0;
  Setcheck(dialog, IDC_INSP_HEX, state.hex);
  SetDlgItemTextA(dialog, IDC_INSP_ROWS, Inspectorlimittext(state.limits.rows, state.hex).c_str());
  SetDlgItemTextA(dialog, IDC_INSP_COLUMNS, Inspectorlimittext(state.limits.columns, state.hex).c_str());
  Synclimits(dialog, state, state.hex);
  Fillthreads(dialog, *state.threadid);
  for (const int spin : {IDC_INSP_ROWSPIN, IDC_INSP_COLUMNSPIN}) SendDlgItemMessageA(dialog, spin, UDM_SETRANGE32, 0, 0x7FFFFFFF);
  SetFocus(combo);
}

void Accept(HWND dialog, Inspectordialog& state) {
  Synclimits(dialog, state, state.hex);
  const std::string expression = Controltext(dialog, IDC_INSP_EXPRESSION);
  Copytext({state.expression, TEXTLEN}, expression);
  if (!expression.empty()) Addtohistory(NAMETYPE_HISTINSPECT, expression);
  *state.rows = state.limits.rows;
  *state.columns = state.limits.columns;
  unsigned long thread = 0;
  if (std::sscanf(Controltext(dialog, IDC_INSP_THREAD).c_str(), "%08lX", &thread) != 1) thread = 0;
  *state.threadid = static_cast<uint32_t>(thread);
  gHexinspectorlimits = state.hex;
}

INT_PTR CALLBACK Inspectorsettingsproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = Dialogstate<Inspectordialog>(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG:
      Initialise(dialog, *reinterpret_cast<Inspectordialog*>(lparam));
      return FALSE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (!state || header->code != UDN_DELTAPOS) break;
      // The spin's up arrow adds one; the control's own position is not used.
      const int step = reinterpret_cast<const NMUPDOWN*>(lparam)->iDelta > 0 ? 1 : -1;
      if (header->idFrom == IDC_INSP_ROWSPIN) Synclimits(dialog, *state, state->hex, step, 0);
      if (header->idFrom == IDC_INSP_COLUMNSPIN) Synclimits(dialog, *state, state->hex, 0, step);
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    case WM_COMMAND:
      if (!state) break;
      switch (LOWORD(wparam)) {
        case IDC_INSP_HEX: Synclimits(dialog, *state, Ischecked(dialog, IDC_INSP_HEX) != 0); return TRUE;
        case IDOK:
          Accept(dialog, *state);
          EndDialog(dialog, 0);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, -1); return TRUE;
        default: break;
      }
      break;
    default: break;
  }
  return FALSE;
}

}  // namespace

int Editinspectorsettings(char* expression, int* rows, int* columns, uint32_t* threadid) {
  if (!expression || !rows || !columns || !threadid) return -1;
  Inspectordialog state{expression, rows, columns, threadid, {*rows, *columns}, false};
  return static_cast<int>(DialogBoxParamA(GetModuleHandleA(nullptr), "DIA_GET_INSP", Dialogowner(),
                                          Inspectorsettingsproc, reinterpret_cast<LPARAM>(&state)));
}
