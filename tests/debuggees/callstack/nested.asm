; Stops at a breakpoint three calls deep: Outer has a frame, Middle has none and removes its argument, Inner has a
; frame and calls itself while its argument is not 0. Then asks a question with MessageBoxA, twice, and exits.
%include "debuggee.inc"

section .text
start:
  push 0
  call Outer
  add esp, 4
  winapi MessageBoxA, 0, Question, Caption, 0x24
  winapi MessageBoxA, 0, Question, Caption, 0x24
  winapi ExitProcess, 0

public Outer
  push ebp
  mov ebp, esp
  push dword [ebp+8]
  call Middle
  pop ebp
  ret

public Middle
  push esi
  push edi
  mov eax, [esp+12]
  push eax
  call Inner
  add esp, 4
  pop edi
  pop esi
  ret 4

public Inner
  push ebp
  mov ebp, esp
  mov eax, [ebp+8]
  test eax, eax
  jz .stop
  dec eax
  push eax
  call Inner
  add esp, 4
  jmp .done
.stop:
  int3
.done:
  pop ebp
  ret

section .data
Question:
  db "Go on?", 0
Caption:
  db "Nested", 0
