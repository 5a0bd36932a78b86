/* Starts a second thread that loads exports.dll, calls it and frees it again; exits with the sum it computed (12).
   A debug string follows the load and the unload, so that a debugger sees an event while each state holds. */
#include <windows.h>

typedef int Addfunction(int, int);

static DWORD WINAPI Worker(LPVOID parameter) {
  HMODULE library = LoadLibraryA("exports.dll");
  int result = -1;
  if (library) {
    Addfunction* add = (Addfunction*)(void*)GetProcAddress(library, "Add");
    result = add ? add(5, 7) : -2;
    OutputDebugStringA("exports.dll loaded");
    FreeLibrary(library);
    OutputDebugStringA("exports.dll freed");
  }
  *(int*)parameter = result;
  return 0;
}

int main(void) {
  int result = 0;
  HANDLE thread = CreateThread(NULL, 0, Worker, &result, 0, NULL);
  if (!thread) return 1;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return result;
}
