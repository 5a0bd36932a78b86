; Exits with what patchdll.Patchme returns: 7 as built, 9 once it is patched to read the second value.
%include "debuggee.inc"

extern __imp__Patchme

section .text
start:
  call [__imp__Patchme]
  winapi ExitProcess, eax
