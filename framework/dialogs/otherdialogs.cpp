// The small dialogs of the menus: the about box, the debuggee's arguments, the assumed function type of a
// procedure, and the question how to copy a change into the executable.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "base/path.h"
#include "base/text.h"
#include "engine/opening/history.h"
#include "engine/opening/opening.h"
#include "engine/startup/startup.h"
#include "framework/dialogs/dialogstatics.h"
#include "framework/dialogs/menudialogs.h"
#include "karveth/dialogs.h"
#include "karveth/names.h"
#include "karveth/opening.h"
#include "resources/dialogs/dialogs.h"

namespace {

constexpr int kMajorversion = 1, kMinorversion = 10;
constexpr char kManual[] = "karveth.hlp";  // ships beside the program
constexpr int kArgumenthistory = 24;

std::string Abouttext() {
  char version[32];
  std::snprintf(version, sizeof(version), " v%i.%02i", kMajorversion, kMinorversion);
  return std::string("\r\nKarveth") + version +
         "\r\n\r\nAn assembler-level debugger with code analysis for 32-bit Windows programs"
         "\r\n\r\nAll rights to this program are reserved by its makers."
         "\r\n\r\nProduct names mentioned here may be trademarks of their owners."
         "\r\n\r\nFor the newest information, see the manual";
}

INT_PTR CALLBACK Aboutproc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: SetDlgItemTextA(dialog, IDC_ABOUT_TEXT, Abouttext().c_str()); return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_ABOUT_MANUAL: {
          const Path manual = Joinpath(gProgramdir, kManual);
          ShellExecuteA(dialog, "open", manual.c_str(), nullptr, gProgramdir, SW_SHOWNORMAL);
          return TRUE;
        }
        case IDOK:
        case IDCANCEL: return EndDialog(dialog, 0), TRUE;
      }
      break;
  }
  return FALSE;
}

INT_PTR CALLBACK Argumentsproc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      SetDlgItemTextA(dialog, IDC_ARGS_FILE, gExename);
      HWND combo = GetDlgItem(dialog, IDC_ARGS_COMBO);
      SendMessageA(combo, CB_SETEXTENDEDUI, TRUE, 0);
      SendMessageA(combo, CB_LIMITTEXT, ARGUMENTSLEN - 1, 0);
      for (int i = 0; i < kArgumenthistory; i++) {
        const std::string entry = Readargumenthistory(i);
        if (!entry.empty()) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
      }
      SetWindowTextA(combo, gArguments);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        const std::string text = Controltext(dialog, IDC_ARGS_COMBO);
        Copytext(gArguments, text);
        Rememberarguments(text);
        return EndDialog(dialog, 0), TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) return EndDialog(dialog, -1), TRUE;
      break;
  }
  return FALSE;
}

struct Assumedkind {
  const char* stored;
  const char* shown;
};
constexpr Assumedkind kAssumedkinds[] = {
    {"", "None (remove existing decoding)"},
    {"<WinProc>", "WinProc(hWnd,msg,wParam,lParam)"},
    {"<WinMain>", "WinMain(hInst,hPrevInst,CmdLine,ShowState)"},
    {"<DllEntryPoint>", "DllEntryPoint(hInst,CallReason,pReserved)"},
    {"<Format>", "Format(format,...)"},
    {"<Sformat>", "Sformat(ptr,format,...)"},
};
constexpr int kStandardfunctions = 11;  // StdFunc0 .. StdFunc10

std::string Standardstored(int arguments) { return "<StdFunc" + std::to_string(arguments) + ">"; }
std::string Standardshown(int arguments) {
  std::string text = "StdFunc" + std::to_string(arguments) + "(";
  for (int i = 0; i < arguments; i++) text += i ? ",int" : "int";
  return text + (arguments ? ")" : "void)");
}
std::string Storedkind(int entry) {
  const int fixed = static_cast<int>(std::size(kAssumedkinds));
  return entry < fixed ? kAssumedkinds[entry].stored : Standardstored(entry - fixed);
}

struct Assumedialog {
  uint32_t address;
  int x, y;
};

INT_PTR CALLBACK Assumeproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = Dialogstate<Assumedialog>(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG: {
      Placedialog(dialog, gDefaultfont);
      char caption[64];
      std::snprintf(caption, sizeof(caption), "Assume arguments at %08lX", static_cast<unsigned long>(state->address));
      SetWindowTextA(dialog, caption);
      HWND list = GetDlgItem(dialog, IDC_ASSUME_LIST);
      for (const auto& kind : kAssumedkinds) SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kind.shown));
      for (int i = 0; i < kStandardfunctions; i++)
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Standardshown(i).c_str()));
      char assumed[TEXTLEN] = {};
      Findname(state->address, NAMETYPE_ASSUMED, assumed);
      int selected = 0;
      for (int i = 1; i < static_cast<int>(std::size(kAssumedkinds)) + kStandardfunctions; i++) {
        if (Storedkind(i) == assumed) selected = i;
      }
      SendMessageA(list, CB_SETCURSEL, selected, 0);
      return TRUE;
    }
    case WM_COMMAND:
      if (!state) break;
      if (LOWORD(wparam) == IDOK) {
        const LRESULT entry = SendDlgItemMessageA(dialog, IDC_ASSUME_LIST, CB_GETCURSEL, 0, 0);
        Insertname(state->address, NAMETYPE_ASSUMED, entry == CB_ERR ? "" : Storedkind(static_cast<int>(entry)).c_str());
        return EndDialog(dialog, entry == CB_ERR ? -1 : 0), TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) return EndDialog(dialog, -1), TRUE;
      break;
  }
  return FALSE;
}

struct Copydialog {
  const char* message;
  int font;
  int flags;
};

INT_PTR CALLBACK Copyproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* state = reinterpret_cast<const Copydialog*>(lparam);
      Placedialog(dialog, state->font);
      SetDlgItemTextA(dialog, IDC_COPY_MESSAGE, state->message);
      const bool nocopy = state->flags & ASKCOPY_NOCOPY;
      EnableWindow(GetDlgItem(dialog, IDC_COPY_COPY), !nocopy);
      EnableWindow(GetDlgItem(dialog, IDC_COPY_ALL), !nocopy);
      if (nocopy) SetFocus(GetDlgItem(dialog, IDC_COPY_SKIP));
      return !nocopy;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_COPY_COPY: return EndDialog(dialog, 1), TRUE;
        case IDC_COPY_ALL: return EndDialog(dialog, 2), TRUE;
        case IDC_COPY_SKIP: return EndDialog(dialog, 0), TRUE;
        case IDCANCEL: return EndDialog(dialog, -1), TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

void Showaboutbox(void) { DialogBoxParamA(GetModuleHandleA(nullptr), "DIA_ABOUT", Dialogowner(), Aboutproc, 0); }

int Editarguments(void) {
  return static_cast<int>(
      DialogBoxParamA(GetModuleHandleA(nullptr), "DIA_ARGUMENTS", Dialogowner(), Argumentsproc, 0));
}

int Assumeargumentsxy(uint32_t address, int x, int y) {
  if (address == 0) return -1;
  const Dialogpoint point(x, y);
  Assumedialog state{address, x, y};
  return static_cast<int>(DialogBoxParamA(GetModuleHandleA(nullptr), "DIA_ASSUME", Dialogowner(), Assumeproc,
                                          reinterpret_cast<LPARAM>(&state)));
}

int Askcopytoexecutable(const char* message, int font, int flags, int x, int y) {
  const Dialogpoint point(x, y);
  Copydialog state{message ? message : "", font, flags};
  return static_cast<int>(DialogBoxParamA(GetModuleHandleA(nullptr), "DIA_COPYMOD", Dialogowner(), Copyproc,
                                          reinterpret_cast<LPARAM>(&state)));
}
