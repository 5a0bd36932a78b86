// The custom exception ranges of the "Exceptions" page and their dialog, and the check of a large buffer against the
// free memory.
#include <windows.h>

#include <cstdio>
#include <string>

#include "codec/codenames/codenames.h"
#include "engine/startup/startup.h"
#include "framework/dialogs/dialogstatics.h"
#include "framework/options/options.h"
#include "resources/dialogs/options.h"

namespace {

constexpr char kSameasabove[] = "<Same as above>";
constexpr uint32_t kFirstlisted = 0xC0000000;  // codes below it are not offered in the lists
constexpr uint64_t kMegabyte = 1u << 20;

struct Rangedialog {
  uint32_t code;
  Redline redline;
};

std::string Codetext(uint32_t code) {
  char text[TEXTLEN];
  const char* name = Findcodename(CODESLOT_EXCEPTIONS, code);
  if (name)
    std::snprintf(text, sizeof(text), "%08X (%.240s)", code, name);
  else
    std::snprintf(text, sizeof(text), "%08X", code);
  return text;
}

void Listknowncodes(HWND combo) {
  SendMessageA(combo, CB_LIMITTEXT, TEXTLEN - 1, 0);
  const Codenames& names = gCodenames[CODESLOT_EXCEPTIONS];
  for (int i = 0; i < names.count; i++) {
    if (names.pairs[i].code < kFirstlisted) continue;
    const std::string text = Codetext(names.pairs[i].code);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
}

bool Readcode(const std::string& text, uint32_t& code) {
  unsigned long value = 0;
  if (std::sscanf(text.c_str(), "%lX", &value) != 1) return false;
  code = static_cast<uint32_t>(value);
  return true;
}

INT_PTR CALLBACK Rangeproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = Dialogstate<Rangedialog>(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG: {
      state->redline.id = IDC_CUSTEX_ERROR;
      Listknowncodes(GetDlgItem(dialog, IDC_CUSTEX_FIRST));
      Listknowncodes(GetDlgItem(dialog, IDC_CUSTEX_LAST));
      if (state->code) {
        const std::string text = Codetext(state->code);
        SetDlgItemTextA(dialog, IDC_CUSTEX_FIRST, text.c_str());
        SetDlgItemTextA(dialog, IDC_CUSTEX_LAST, text.c_str());
      } else {
        SetDlgItemTextA(dialog, IDC_CUSTEX_LAST, kSameasabove);
      }
      return TRUE;
    }
    case WM_CTLCOLORSTATIC:
      if (state) return Redlinecolour(state->redline, dialog, wparam, lparam);
      break;
    case WM_COMMAND:
      if (!state) break;
      if (LOWORD(wparam) == IDCANCEL) return EndDialog(dialog, -1), TRUE;
      if (LOWORD(wparam) != IDOK) break;
      {
        uint32_t first = 0, last = 0;
        const std::string lasttext = Controltext(dialog, IDC_CUSTEX_LAST);
        const char* error = nullptr;
        if (!Readcode(Controltext(dialog, IDC_CUSTEX_FIRST), first))
          error = "First exception: hex code expected";
        else if (lasttext.starts_with(kSameasabove))
          last = first;
        else if (!Readcode(lasttext, last))
          error = "Last exception: hex code expected";
        if (!error && last < first) error = "First exception exceeds last";
        if (!error && gExceptionrangecount >= MAXEXCEPTIONRANGES) error = "Too many ranges, delete unused";
        if (error) {
          state->redline.Show(dialog, error);
          return TRUE;
        }
        gExceptionranges[gExceptionrangecount++] = {first, last};
        return EndDialog(dialog, 0), TRUE;
      }
  }
  return FALSE;
}

}  // namespace

int Sortexceptionranges(Exceptionrange* ranges, int count, HWND listbox) {
  if (ranges && count > 1) count = Mergeexceptionranges(std::span(ranges, static_cast<size_t>(count)));
  if (!listbox) return count;
  char selected[TEXTLEN] = {};
  const LRESULT line = SendMessageA(listbox, LB_GETCURSEL, 0, 0);
  if (line != LB_ERR && SendMessageA(listbox, LB_GETTEXTLEN, line, 0) < TEXTLEN)
    SendMessageA(listbox, LB_GETTEXT, line, reinterpret_cast<LPARAM>(selected));
  SendMessageA(listbox, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < gExceptionrangecount; i++) {
    const std::string text = Exceptionrangetext(gExceptionranges[i]);
    const LRESULT added = SendMessageA(listbox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (selected[0] && text == selected) SendMessageA(listbox, LB_SETCURSEL, added, 0);
  }
  return count;
}

int Addexceptionrange(HWND owner, uint32_t code) {
  Rangedialog state{code, {}};
  return static_cast<int>(DialogBoxParamA(GetModuleHandleA(nullptr), "DIA_CUSTEX", owner ? owner : Dialogowner(),
                                          Rangeproc, reinterpret_cast<LPARAM>(&state)));
}

int Checkmemorysize(uint32_t unit, int index, const char* buffername) {
  const uint64_t size = uint64_t(unit) << index;
  MEMORYSTATUS status{};
  status.dwLength = sizeof(status);
  GlobalMemoryStatus(&status);
  const uint64_t freebytes = status.dwAvailPageFile;
  const int proposed = Proposedsizeindex(unit, index, freebytes);
  if (proposed == index) return index;
  char text[TEXTLEN + 128];
  std::snprintf(text, sizeof(text),
                "You have asked to allocate %i MB memory for %s. Currently, operating system has only %i MB free "
                "virtual memory. Do you want to reduce your request to %i MB?",
                static_cast<int>(size / kMegabyte), buffername ? buffername : "buffer",
                static_cast<int>(freebytes / kMegabyte), static_cast<int>((uint64_t(unit) << proposed) / kMegabyte));
  const int answer = MessageBoxA(gMainwindow, text, "Low memory", MB_ICONQUESTION | MB_YESNO | MB_TASKMODAL);
  return answer == IDYES ? proposed : index;
}
