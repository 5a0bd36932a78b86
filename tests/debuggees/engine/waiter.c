/* A window titled "Waiter" that waits to be attached to. Every two seconds it loads and frees exports.dll, so a
   debugger attached meanwhile sees DLL events; it ends with exit code 3 when its window is closed. */
#include <windows.h>

static LRESULT CALLBACK Windowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_TIMER: {
      HMODULE library = LoadLibraryA("exports.dll");
      if (library) FreeLibrary(library);
      return 0;
    }
    case WM_DESTROY: PostQuitMessage(3); return 0;
    default: return DefWindowProcA(window, message, wparam, lparam);
  }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR line, int show) {
  (void)previous, (void)line;
  WNDCLASSA windowclass = {0};
  windowclass.lpfnWndProc = Windowproc;
  windowclass.hInstance = instance;
  windowclass.lpszClassName = "Waiter";
  windowclass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  if (!RegisterClassA(&windowclass)) return 1;
  HWND window = CreateWindowA("Waiter", "Waiter", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 300, 120, NULL,
                              NULL, instance, NULL);
  if (!window) return 1;
  ShowWindow(window, show);
  SetTimer(window, 1, 2000, NULL);
  MSG message;
  while (GetMessageA(&message, NULL, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return (int)message.wParam;
}
