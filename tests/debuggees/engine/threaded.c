/* Starts a second thread that loads exports.dll, calls it and frees it again; exits with the sum it computed (12).
   A debug string follows the load and the unload, so that a debugger sees an event while each state holds.
   With the argument "many" it starts 16 threads instead, one after the other, each ending at once, and exits with
   their count. */
#include <windows.h>

#include <string.h>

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

static DWORD WINAPI Nothing(LPVOID parameter) { return parameter != NULL; }

static int Startmany(void) {
  int ended = 0;
  for (int i = 0; i < 16; ++i) {
    HANDLE thread = CreateThread(NULL, 0, Nothing, NULL, 0, NULL);
    if (!thread) break;
    if (WaitForSingleObject(thread, INFINITE) == WAIT_OBJECT_0) ++ended;
    CloseHandle(thread);
  }
  return ended;
}

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "many") == 0) return Startmany();
  int result = 0;
  HANDLE thread = CreateThread(NULL, 0, Worker, &result, 0, NULL);
  if (!thread) return 1;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return result;
}
