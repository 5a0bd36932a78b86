// Waits to be attached to: shows a message box titled "Waiter" and, once it is closed, loads exports.dll and exits
// with 7 when that worked, else with 1.
#include <windows.h>

int main(void) {
  MessageBoxA(NULL, "Attach to me, then close this box.", "Waiter", MB_OK);
  return LoadLibraryA("exports.dll") ? 7 : 1;
}
