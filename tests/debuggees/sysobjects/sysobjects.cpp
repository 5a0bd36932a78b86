// Holds, while its dialog is open, one handle of each kind that the Handles window names: a file, a registry key,
// an event, a mutex and a thread. Its main thread runs under an exception handler registration of its own; "Fault"
// writes to address 0, which that handler steps over. "Add" makes one more button, so that a new window appears.
#include <windows.h>

#include "sysobjects.h"

namespace {

struct Registration {
  Registration* next;
  void* handler;
};

HINSTANCE gInstance;
HANDLE gFile;
HKEY gKey;
HANDLE gEvent;
HANDLE gMutex;
HANDLE gSleeper;

DWORD WINAPI Sleeper(void*) {
  WaitForSingleObject(gEvent, INFINITE);
  return 0;
}

// mov [eax], eax with EAX = 0: two bytes, which the handler steps over.
__attribute__((noinline)) void Writezero() { __asm__ volatile("xorl %%eax, %%eax\n\tmovl %%eax, (%%eax)" ::: "eax", "memory"); }

void Openhandles() {
  gFile = CreateFileA("sysobjects.dat", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(gFile, "twenty bytes of data", 20, &written, nullptr);
  RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &gKey);
  gEvent = CreateEventA(nullptr, TRUE, FALSE, "SysobjectsEvent");
  gMutex = CreateMutexA(nullptr, FALSE, "SysobjectsMutex");
  gSleeper = CreateThread(nullptr, 0, Sleeper, nullptr, 0, nullptr);
}

INT_PTR CALLBACK Innerproc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

INT_PTR CALLBACK Fixtureproc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      SendDlgItemMessageA(dialog, IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("first"));
      HWND frame = GetDlgItem(dialog, IDC_INNER);
      RECT place;
      GetWindowRect(frame, &place);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
      HWND inner = CreateDialogParamA(gInstance, MAKEINTRESOURCEA(IDD_INNER), dialog, Innerproc, 0);
      SetWindowPos(inner, nullptr, place.left + 2, place.top + 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDC_FAULT) Writezero();
      if (LOWORD(wparam) == IDC_ADD && !GetDlgItem(dialog, IDC_ADDED)) {
        CreateWindowExA(0, "BUTTON", "Added", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 180, 80, 24, dialog,
                        reinterpret_cast<HMENU>(IDC_ADDED), gInstance, nullptr);
      }
      if (LOWORD(wparam) == IDCANCEL) DestroyWindow(dialog);
      return TRUE;
    case WM_DESTROY: PostQuitMessage(0); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

// Steps over the faulting write and goes on; any other exception goes to the next handler.
extern "C" __declspec(dllexport) EXCEPTION_DISPOSITION __cdecl Fixturehandler(EXCEPTION_RECORD* record, void*,
                                                                             CONTEXT* context, void*) {
  if (record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) return ExceptionContinueSearch;
  context->Eip += 2;
  return ExceptionContinueExecution;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  gInstance = instance;
  Openhandles();
  // The registration lives on this frame's stack, as the system requires, for as long as the dialog runs.
  Registration registration{nullptr, reinterpret_cast<void*>(Fixturehandler)};
  __asm__ volatile("movl %%fs:0, %0" : "=r"(registration.next));
  __asm__ volatile("movl %0, %%fs:0" ::"r"(&registration) : "memory");
  __asm__ volatile("int3");  // the debugger stops here with the registration first in the chain
  HWND dialog = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_FIXTURE), nullptr, Fixtureproc, 0);
  MSG message;
  while (dialog && GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageA(dialog, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  __asm__ volatile("movl %0, %%fs:0" ::"r"(registration.next) : "memory");
  SetEvent(gEvent);
  WaitForSingleObject(gSleeper, INFINITE);
  CloseHandle(gSleeper);
  CloseHandle(gMutex);
  CloseHandle(gEvent);
  RegCloseKey(gKey);
  CloseHandle(gFile);
  return 0;
}
