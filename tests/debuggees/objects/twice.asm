; A stripped program that holds the code of scanme.asm twice, which the object-file scanner must not name.
%include "debuggee.inc"

global _Callee
extern _Scaled
extern _Copyscaled

section .text
start:
  push 7
  call _Scaled
  push 9
  call _Copyscaled
  add esp, 8
  winapi ExitProcess, 0

_Callee:
  mov eax, [esp + 4]
  shr eax, 3
  ret
