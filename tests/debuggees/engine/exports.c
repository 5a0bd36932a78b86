/* A DLL whose exports come in every form: by name, by ordinal only, and forwarded to another DLL. */
#include <windows.h>

__declspec(dllexport) int Add(int a, int b) { return a + b; }
int Twice(int a) { return 2 * a; } /* exported by ordinal only, through exports.def */

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance, (void)reason, (void)reserved;
  return TRUE;
}
