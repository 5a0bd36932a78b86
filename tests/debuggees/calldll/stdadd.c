/* A DLL whose export cleans its own stack, for calls with too few arguments. */
#include <windows.h>

int WINAPI Addstd(int a, int b) { return a + b; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance, (void)reason, (void)reserved;
  return TRUE;
}
