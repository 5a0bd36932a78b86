// The Options menu's dialogs that register the program with the system: as its just-in-time debugger, and in the
// Explorer's menu for executables and DLLs.
#include <windows.h>

#include <string>

#include "engine/opening/history.h"
#include "engine/settings/profile.h"
#include "engine/startup/startup.h"
#include "framework/dialogs/dialogstatics.h"
#include "framework/dialogs/menudialogs.h"
#include "framework/dialogs/registration.h"
#include "resources/dialogs/dialogs.h"

namespace {

constexpr char kAedebugkey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug";
constexpr char kAedebugsection[] = "AeDebug";
constexpr char kDebuggervalue[] = "Debugger";
constexpr char kAutovalue[] = "Auto";
constexpr const char* kVerbkeys[] = {"exefile\\shell\\Open with Karv&eth", "dllfile\\shell\\Open with Karv&eth"};
constexpr int kSavedlength = 516;

// An open registry key, closed on every way out.
struct Registrykey {
  HKEY key = nullptr;
  ~Registrykey() {
    if (key) RegCloseKey(key);
  }
};

// The text of a string value, terminated whatever the registry stored; empty when it is missing.
std::string Readvalue(HKEY key, const char* name) {
  char text[kSavedlength + 1] = {};
  DWORD size = kSavedlength;
  DWORD type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS) return {};
  if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
  text[std::min<DWORD>(size, kSavedlength)] = '\0';
  return text;
}

bool Writevalue(HKEY key, const char* name, const std::string& text) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size())) == ERROR_SUCCESS;
}

std::string Savedjitdebugger() {
  char saved[kSavedlength] = {};
  Readprofiletext(kAedebugsection, kDebuggervalue, "", saved);
  return saved;
}

void Showjitstate(HWND dialog) {
  Registrykey aedebug;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAedebugkey, 0, KEY_QUERY_VALUE, &aedebug.key) != ERROR_SUCCESS) {
    SetDlgItemTextA(dialog, IDC_JIT_STATE, " - There is no installed JIT debugger");
    return;
  }
  const std::string current = Readvalue(aedebug.key, kDebuggervalue);
  std::string state;
  const bool ours = Samecommand(current, Jitdebuggercommand(gProgrampath));
  if (ours) state = " - Karveth is a JIT debugger\n";
  else state = " - JIT debugger is " + Debuggerfilename(current) + "\n";
  EnableWindow(GetDlgItem(dialog, IDC_JIT_MAKE), !ours);
  const bool automatic = Readvalue(aedebug.key, kAutovalue).starts_with('1');
  state += automatic ? " - Debugger attaches without confirmation" : " - Debugger asks for confirmation";
  EnableWindow(GetDlgItem(dialog, IDC_JIT_CONFIRM), automatic);
  EnableWindow(GetDlgItem(dialog, IDC_JIT_NOCONFIRM), !automatic);
  EnableWindow(GetDlgItem(dialog, IDC_JIT_RESTORE), !Savedjitdebugger().empty());
  // Edit controls break lines only at CR LF.
  std::string shown;
  for (const char c : state) shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
  SetDlgItemTextA(dialog, IDC_JIT_STATE, shown.c_str());
}

void Jitcommand(int id) {
  Registrykey aedebug;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAedebugkey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                      &aedebug.key, nullptr) != ERROR_SUCCESS)
    return;
  switch (id) {
    case IDC_JIT_MAKE: {
      const std::string current = Readvalue(aedebug.key, kDebuggervalue);
      if (!current.empty()) Writeprofiletext(kAedebugsection, kDebuggervalue, Quotedforprofile(current).c_str());
      Writevalue(aedebug.key, kDebuggervalue, Jitdebuggercommand(gProgrampath));
      break;
    }
    case IDC_JIT_RESTORE: {
      const std::string saved = Savedjitdebugger();
      // The saved command is forgotten only once it is back in the registry.
      if (!saved.empty() && Writevalue(aedebug.key, kDebuggervalue, saved))
        Writeprofiletext(kAedebugsection, nullptr, nullptr);
      break;
    }
    case IDC_JIT_CONFIRM: Writevalue(aedebug.key, kAutovalue, "0"); break;
    case IDC_JIT_NOCONFIRM: Writevalue(aedebug.key, kAutovalue, "1"); break;
  }
}

INT_PTR CALLBACK Jitproc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: Showjitstate(dialog); return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (id == IDCANCEL) return EndDialog(dialog, -1), TRUE;  // "Done"
      if (id == IDC_JIT_MAKE || id == IDC_JIT_RESTORE || id == IDC_JIT_CONFIRM || id == IDC_JIT_NOCONFIRM) {
        Jitcommand(id);
        Showjitstate(dialog);
        return TRUE;
      }
      break;
    }
  }
  return FALSE;
}

void Showexplorerstate(HWND dialog) {
  const std::string command = std::string(kVerbkeys[0]) + "\\command";
  Registrykey key;
  std::string state;
  bool canadd = true;
  const bool registered = RegOpenKeyExA(HKEY_CLASSES_ROOT, command.c_str(), 0, KEY_QUERY_VALUE, &key.key) ==
                          ERROR_SUCCESS;
  if (!registered) {
    state = " - Karveth is not in Explorer's menu";
  } else {
    const std::string value = Readvalue(key.key, "");
    if (Samecommand(value, Explorercommand(gProgrampath))) {
      state = " - Karveth is in Explorer's menu\r\n";
      canadd = false;
    } else {
      state = " - Another copy of Karveth is active:\r\n" + value;
    }
  }
  SetDlgItemTextA(dialog, IDC_EXPL_STATE, state.c_str());
  EnableWindow(GetDlgItem(dialog, IDC_EXPL_ADD), canadd);
  EnableWindow(GetDlgItem(dialog, IDC_EXPL_REMOVE), registered);
}

void Runexplorercommand(int id) {
  for (const char* verb : kVerbkeys) {
    const std::string commandkey = std::string(verb) + "\\command";
    if (id == IDC_EXPL_ADD) {
      Registrykey key;
      if (RegCreateKeyExA(HKEY_CLASSES_ROOT, commandkey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key.key,
                          nullptr) != ERROR_SUCCESS)
        return;
      Writevalue(key.key, nullptr, Explorercommand(gProgrampath));
    } else {
      Registrykey key;
      if (RegOpenKeyExA(HKEY_CLASSES_ROOT, verb, 0, KEY_ALL_ACCESS, &key.key) != ERROR_SUCCESS) continue;
      RegDeleteKeyA(key.key, "command");
      RegCloseKey(key.key);
      key.key = nullptr;
      RegDeleteKeyA(HKEY_CLASSES_ROOT, verb);
    }
  }
}

INT_PTR CALLBACK Explorerproc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: Showexplorerstate(dialog); return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (id == IDCANCEL || id == IDOK) return EndDialog(dialog, 0), TRUE;
      if (id == IDC_EXPL_ADD || id == IDC_EXPL_REMOVE) {
        Runexplorercommand(id);
        Showexplorerstate(dialog);
        return TRUE;
      }
      break;
    }
  }
  return FALSE;
}

}  // namespace

int Configurejit(void) {
  DialogBoxParamA(GetModuleHandleA(nullptr), "DIA_JIT", Dialogowner(), Jitproc, 0);
  return -1;
}

int Configureexplorer(void) {
  DialogBoxParamA(GetModuleHandleA(nullptr), "DIA_EXPL", Dialogowner(), Explorerproc, 0);
  return 0;
}
