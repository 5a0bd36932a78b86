; Three calls deep under two SE records of its own: counts EAX up to 2 and exits with 1 when it reached 2 (5 when
; not), after loading PI and walking a loop whose top two jumps reach.
%include "debuggee.inc"

section .text
start:
  push Handler             ; the outer SE record, where the chain ends
  push -1
  mov [fs:0], esp
  push Handler             ; the inner one, which leads to it
  push dword [fs:0]
  mov [fs:0], esp
  call Outer
  winapi ExitProcess, eax

Handler:
  mov eax, 1               ; continue the search
  ret

public Outer
  push ebp
  mov ebp, esp
  call Middle
  pop ebp
  ret

public Middle
  push ebp
  mov ebp, esp
  call Inner
  pop ebp
  ret

public Inner
  push ebp
  mov ebp, esp
  xor eax, eax
  inc eax
  add eax, eax
  cmp eax, 2
  je .reached
  mov eax, 5
  jmp .loaded
.reached:
  mov eax, 1
.loaded:
  fldpi
  fstp st0
  mov ecx, 4
public Again
  dec ecx
  jz .out
  test ecx, 1
  jnz Again
  jmp Again
.out:
  pop ebp
  ret

section .data
public Values
  db 11h, 22h, 33h, 44h, 55h, 66h, 77h, 88h
