; The analyser's program for the scenarios, as a compiler would lay it out: a switch on a value from 10 to 13, a loop
; inside a loop, and calls of Windows functions whose arguments are constants, registers and the result of a call
; made among them. It asks a question and says it is done.
%include "debuggee.inc"

extern __imp__MessageBoxA@16
extern __imp__GetModuleHandleA@4
extern __imp__ExitProcess@4

section .text
start:
  push 12
  call Select
  push 3
  call Sum
public Ask
  push 0x24                              ; MB_YESNO|MB_ICONQUESTION
  push Title
  push Question
  push 0
  call [__imp__MessageBoxA@16]
public Tell
  mov esi, [__imp__MessageBoxA@16]
  xor ebx, ebx
  push 0x40                              ; MB_ICONINFORMATION
  push Title
  push 0
  call [__imp__GetModuleHandleA@4]
  push Done
  push ebx
  call esi
  push 0
  call [__imp__ExitProcess@4]

; One of four results for a value from 10 to 13, 0 for any other.
public Select
  mov eax, [esp+4]
  sub eax, 10
  cmp eax, 3
  ja .other
  jmp [.cases + eax*4]
.ten:
  mov eax, 1
  ret 4
.eleven:
  mov eax, 2
  ret 4
.twelve:
  mov eax, 3
  ret 4
.thirteen:
  mov eax, 4
  ret 4
.other:
  xor eax, eax
  ret 4
  align 4
.cases:
  dd .ten, .eleven, .twelve, .thirteen

; The sum of j over 1 <= j <= n, n times over.
public Sum
  push ebp
  mov ebp, esp
  xor eax, eax
  mov ecx, [ebp+8]
.outer:
  mov edx, [ebp+8]
.inner:
  add eax, edx
  dec edx
  jnz .inner
  dec ecx
  jnz .outer
  pop ebp
  ret 4

section .data
Title:
  db "Shapes", 0
Question:
  db "Go on?", 0
Done:
  db "Done", 0
