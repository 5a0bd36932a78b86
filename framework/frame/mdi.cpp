#include "framework/frame/mdi.h"

#include "engine/startup/startup.h"

HWND Activemdichild(BOOL* maximised) {
  return reinterpret_cast<HWND>(SendMessageA(gMdiclient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximised)));
}

HWND Createmdichild(const char* classname, const char* title, DWORD style, int x, int y, int width, int height) {
  BOOL activemaximised = FALSE;
  Activemdichild(&activemaximised);
  if (activemaximised) style = (style & ~DWORD{WS_MINIMIZE}) | WS_MAXIMIZE;
  const HWND window =
      CreateMDIWindowA(classname, title, style, x, y, width, height, gMdiclient, GetModuleHandleA(nullptr), 0);
  // Under Wine the frame's title keeps the name of the child that was maximised before, until the new child is named
  // again.
  if (window && title && IsZoomed(window)) SetWindowTextA(window, title);
  return window;
}
