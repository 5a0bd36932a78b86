// What the scenarios of the options dialogs share: their settings file, the tab control, the exception list and the
// switch button between the two dialogs.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "scenario.h"

namespace optionsdialog {

// A settings file that opens both dialogs on PAGE, with the frame at a known place.
inline std::string Settings(int page, int firstpause = 0) {
  return "[Settings]\r\nLast selected options card=" + std::to_string(page) +
         "\r\nLast selected appearance card=" + std::to_string(page) + "\r\nFirst pause=" + std::to_string(firstpause) +
         "\r\nWarn when terminating process=0\r\n"
         "[Placement]\r\nKarvTest=0,0,1024,740,1\r\n";
}

inline constexpr int kDirectoriespage = 3;  // of the Appearance dialog

inline HWND Tabs(HWND dialog) { return FindWindowExA(dialog, nullptr, WC_TABCONTROLA, nullptr); }

// What a control shows; another process's edit boxes answer only the message, not GetWindowText.
inline std::string Text(HWND control) {
  char text[512] = {};
  SendMessageA(control, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text));
  return text;
}

// The path edit boxes of the "Directories" page: the UDD path first, then the plug-in path.
inline HWND Pathedit(HWND dialog, int which) {
  HWND edit = nullptr;
  for (int i = 0; i <= which; i++) edit = FindWindowExA(Tabs(dialog), edit, "Edit", nullptr);
  return edit;
}

inline bool Isdirectory(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The lines of the exception list box of the dialog, -1 while its page is not shown.
inline int Listcount(HWND dialog) {
  HWND list = FindWindowExA(Tabs(dialog), nullptr, "ListBox", nullptr);
  return list ? static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)) : -1;
}

// The switch button: the icon at the bottom left of the dialog.
inline void Switchdialog(Program& karveth, HWND dialog) {
  RECT client;
  GetClientRect(dialog, &client);
  karveth.click({12, client.bottom - 12}, Button::left, false, dialog);
}

// The Appearance dialog, reached from the debugging options by the switch button.
inline HWND Openappearance(Program& karveth) {
  karveth.press("Alt+O");
  HWND options = karveth.waitwindow("Debugging options");
  // Away from the debuggee's console, which opens at the top left and may take the click.
  SetWindowPos(options, nullptr, 640, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Switchdialog(karveth, options);
  karveth.expectnowindow("Debugging options");
  return karveth.waitwindow("Appearance");
}

// The colour of the CPU window's registers pane in its lower right corner, where no text is.
inline COLORREF Registerbackground(Program& karveth) {
  HWND cpu = Waitchild(karveth.window(), "CPU - ");
  HWND registers = cpu ? FindWindowExA(cpu, nullptr, "ACPUREG", nullptr) : nullptr;
  if (!registers) return CLR_INVALID;
  RECT client;
  GetClientRect(registers, &client);
  POINT corner{client.right - 3, client.bottom - 3};
  ClientToScreen(registers, &corner);
  const HDC screen = GetDC(nullptr);
  const COLORREF colour = GetPixel(screen, corner.x, corner.y);
  ReleaseDC(nullptr, screen);
  return colour;
}

}  // namespace optionsdialog
