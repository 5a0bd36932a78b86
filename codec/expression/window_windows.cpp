#include <windows.h>

#include "codec/expression/window.h"
#include "karveth/platform.h"

int Windowtext(uint32_t handle, char* text) {
  HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
  text[0] = '\0';
  if (!IsWindow(window)) return -1;
  return GetWindowTextA(window, text, TEXTLEN);
}
