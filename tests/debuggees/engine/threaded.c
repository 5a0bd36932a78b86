/* Starts a second thread that loads exports.dll, calls it and frees it again; exits with the sum it computed (12). */
#include <windows.h>

typedef int Addfunction(int, int);

static DWORD WINAPI Worker(LPVOID parameter) {
  HMODULE library = LoadLibraryA("exports.dll");
  int result = -1;
  if (library) {
    Addfunction* add = (Addfunction*)(void*)GetProcAddress(library, "Add");
    result = add ? add(5, 7) : -2;
    FreeLibrary(library);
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
