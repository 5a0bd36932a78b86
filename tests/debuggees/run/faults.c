// A console program that does what its first argument asks:
//   exit      sends the debug string "50% $done" and exits with 3
//   write     writes to address 0 with no handler of its own
//   handled   writes to address 0; its handler steps over the write and the program exits with 5
//   loop      counts in an endless loop until `Stop` is nonzero, then exits with the count's low byte
#include <windows.h>

#include <string.h>

volatile LONG Stop;
volatile LONG Count;

static LONG CALLBACK Skipwrite(EXCEPTION_POINTERS* exception) {
  if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) return EXCEPTION_CONTINUE_SEARCH;
  exception->ContextRecord->Eip += 10;  // mov dword [0], 1 is ten bytes long
  return EXCEPTION_CONTINUE_EXECUTION;
}

static void Writezero(void) { __asm__ volatile("movl $1, 0" ::: "memory"); }

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "exit";
  if (strcmp(mode, "write") == 0) {
    Writezero();
    return 1;
  }
  if (strcmp(mode, "handled") == 0) {
    AddVectoredExceptionHandler(1, Skipwrite);
    Writezero();
    return 5;
  }
  if (strcmp(mode, "loop") == 0) {
    while (!Stop) Count++;
    return Count & 0xFF;
  }
  OutputDebugStringA("50% $done");
  return 3;
}
