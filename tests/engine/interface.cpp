// What enginecheck has of the user interface: messages and errors go to the standard output.
#include <cstdarg>
#include <cstdio>

#include "engine/threads/threadwindow.h"
#include "karveth/log.h"
#include "karveth/messages.h"
#include "karveth/table.h"
#include "karveth/threads.h"

namespace {

void Print(const char* kind, uint32_t address, const char* format, va_list arguments) {
  std::printf("%s %08X ", kind, address);
  std::vprintf(format, arguments);
  std::printf("\n");
}

}  // namespace

extern "C" void Message(uint32_t address, const char* format, ...) {
  if (!format) return;
  va_list arguments;
  va_start(arguments, format);
  Print("message", address, format, arguments);
  va_end(arguments);
}

extern "C" void Error(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Print("error", 0, format, arguments);
  va_end(arguments);
}

extern "C" void Addtolist(uint32_t address, int, const char* format, ...) {
  if (!format) return;
  va_list arguments;
  va_start(arguments, format);
  Print("log", address, format, arguments);
  va_end(arguments);
}

extern "C" void Updatelist(void) {}
extern "C" LRESULT Broadcast(UINT, WPARAM, LPARAM) { return 0; }
extern "C" void Destroymdichild(HWND) {}
HWND Createthreadwindow() { return nullptr; }

// What start-up would have found out.
#include "engine/startup/startup.h"

int gPlatform = PLATFORM_NT;
int gHardbpsupported = 1;
uint32_t gCpufeatures = 0;
HWND gMainwindow;
HWND gMdiclient;
HMODULE gPsapi;
HMODULE gKernel32;
HMODULE gDbghelp;
char gSystemdirectory[PATHLEN];
uint32_t gJitprocessid;
HANDLE gJitevent;
char gExepath[PATHLEN];
char gIniname[PATHLEN];
int gRestoringwindows;
HMODULE gShell32;
