; A stripped program that holds the code of scanme.asm, for the object-file scanner to recognise.
%include "debuggee.inc"

global _Callee
extern _Scaled

section .text
start:
  push 7
  call _Scaled
  add esp, 4
  winapi ExitProcess, 0

_Callee:
  mov eax, [esp + 4]
  shr eax, 3
  ret
