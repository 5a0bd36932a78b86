/* Faults on request, as its first argument says:
     write0     writes to address 0 with no handler: the program dies unless the debugger intervenes
     handled    writes to address 0 with a handler that skips the faulting command; exits with 3
     int3       executes INT3 with no handler
     divide     divides by zero with no handler
   Without an argument, or after a handled fault, it exits with 3. */
#include <string.h>
#include <windows.h>

static volatile int gZero = 0;

static LONG CALLBACK Skipfault(EXCEPTION_POINTERS* exception) {
  if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) return EXCEPTION_CONTINUE_SEARCH;
  exception->ContextRecord->Eip += 10; /* the length of MOV DWORD PTR [0], imm32 as written below */
  return EXCEPTION_CONTINUE_EXECUTION;
}

static void Writezero(void) { __asm__ volatile("movl $1, 0" ::: "memory"); }

int main(int argc, char** argv) {
  const char* what = argc > 1 ? argv[1] : "";
  if (strcmp(what, "handled") == 0) AddVectoredExceptionHandler(1, Skipfault);
  if (strcmp(what, "write0") == 0 || strcmp(what, "handled") == 0) Writezero();
  if (strcmp(what, "int3") == 0) __asm__ volatile("int3");
  if (strcmp(what, "divide") == 0) return 1 / gZero;
  return 3;
}
