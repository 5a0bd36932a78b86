// A small window for the scenario driver to work on. It shows what was typed, names in its title the last key that
// was pressed with Ctrl or Alt (with the modifiers as GetKeyState reports them), and appends every command it
// carries out to keypad.log in the current folder.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "keypad.h"

namespace {

std::string gTyped;
std::string gName = "Keypad";
HINSTANCE gInstance;

void Log(const std::string& line) {
  if (FILE* log = std::fopen("keypad.log", "a")) {
    std::fprintf(log, "%s\n", line.c_str());
    std::fclose(log);
  }
}

std::string Keyname(WPARAM key) {
  if (key >= VK_F1 && key <= VK_F12) return "F" + std::to_string(key - VK_F1 + 1);
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, char(key));
  switch (key) {
    case VK_RETURN: return "Enter";
    case VK_ESCAPE: return "Esc";
    case VK_HOME: return "Home";
    case VK_END: return "End";
    default: return "#" + std::to_string(key);
  }
}

std::string Modifiers() {
  std::string text;
  if (GetKeyState(VK_CONTROL) < 0) text += "Ctrl+";
  if (GetKeyState(VK_MENU) < 0) text += "Alt+";
  if (GetKeyState(VK_SHIFT) < 0) text += "Shift+";
  return text;
}

void Settitle(HWND window, const std::string& detail) { SetWindowTextA(window, (gName + " - " + detail).c_str()); }

void Copytoclipboard(HWND window) {
  if (!OpenClipboard(window)) return;
  EmptyClipboard();
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, gTyped.size() + 1)) {
    std::memcpy(GlobalLock(memory), gTyped.c_str(), gTyped.size() + 1);
    GlobalUnlock(memory);
    SetClipboardData(CF_TEXT, memory);
  }
  CloseClipboard();
}

INT_PTR CALLBACK Renamedialog(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) {
    SetDlgItemTextA(dialog, IDC_NAME, gName.c_str());
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    if (LOWORD(wparam) == IDOK) {
      char name[64] = {};
      GetDlgItemTextA(dialog, IDC_NAME, name, sizeof name);
      gName = name;
      if (IsDlgButtonChecked(dialog, IDC_UPPERCASE) == BST_CHECKED) CharUpperA(gName.data());
    }
    EndDialog(dialog, LOWORD(wparam));
    return TRUE;
  }
  return FALSE;
}

void Command(HWND window, int command) {
  switch (command) {
    case CMD_RENAME:
      if (DialogBoxA(gInstance, MAKEINTRESOURCEA(IDD_RENAME), window, Renamedialog) == IDOK) {
        Settitle(window, "renamed");
        Log("rename " + gName);
      }
      break;
    case CMD_SAVE:
      if (FILE* file = std::fopen("keypad.txt", "w")) {
        std::fputs(gTyped.c_str(), file);
        std::fclose(file);
      }
      Log("save");
      break;
    case CMD_CLEAR:
      gTyped.clear();
      Log("clear");
      break;
    case CMD_COPY:
      Copytoclipboard(window);
      Log("copy");
      break;
    case CMD_EXIT: DestroyWindow(window); break;
  }
  InvalidateRect(window, nullptr, TRUE);
}

void Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  const std::string line = "Typed: " + gTyped;
  TextOutA(dc, 8, 8, line.c_str(), int(line.size()));
  EndPaint(window, &paint);
}

LRESULT CALLBACK Windowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (wparam == VK_CONTROL || wparam == VK_SHIFT || wparam == VK_MENU) break;
      if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0 || (wparam >= VK_F1 && wparam <= VK_F12)) {
        const std::string key = Modifiers() + Keyname(wparam);
        Settitle(window, key);
        Log("key " + key);
        if (key == "Ctrl+R") Command(window, CMD_RENAME);
        if (key == "Ctrl+S") Command(window, CMD_SAVE);
        return 0;
      }
      break;
    case WM_CHAR:
      if (wparam >= ' ' && GetKeyState(VK_CONTROL) >= 0) {
        gTyped += char(wparam);
        InvalidateRect(window, nullptr, TRUE);
      }
      return 0;
    case WM_CONTEXTMENU: {
      HMENU popup = GetSubMenu(LoadMenuA(gInstance, MAKEINTRESOURCEA(IDM_POPUP)), 0);
      TrackPopupMenu(popup, TPM_RIGHTBUTTON, short(LOWORD(lparam)), short(HIWORD(lparam)), 0, window, nullptr);
      return 0;
    }
    case WM_COMMAND: Command(window, LOWORD(wparam)); return 0;
    case WM_PAINT: Paint(window); return 0;
    case WM_DESTROY:
      Log("exit");
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  gInstance = instance;
  WNDCLASSA windowclass = {};
  windowclass.lpfnWndProc = Windowproc;
  windowclass.hInstance = instance;
  windowclass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowclass.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
  windowclass.lpszClassName = "Keypad";
  windowclass.lpszMenuName = MAKEINTRESOURCEA(IDM_KEYPAD);
  RegisterClassA(&windowclass);
  HWND window =
      CreateWindowA("Keypad", "Keypad", WS_OVERLAPPEDWINDOW, 40, 40, 400, 240, nullptr, nullptr, instance, nullptr);
  ShowWindow(window, show);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
