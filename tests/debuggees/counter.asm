; Calls Tick ten times, with EAX counting from 0, and exits with the sum of the counts, 45.
%include "debuggee.inc"

section .text
start:
  xor eax, eax
public Again
  call Tick
  inc eax
  cmp eax, 10
  jb Again
public Done
  winapi OutputDebugStringA, Farewell
  winapi ExitProcess, [Total]

public Tick
  push ebp
  mov ebp, esp
  add [Total], eax
  pop ebp
  ret

section .data
public Total
  dd 0
public Farewell
  db "Counted to ten", 0
