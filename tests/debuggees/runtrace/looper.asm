; Runs a loop of four commands 2,499 times, so that tracing from the entry reaches the end of the loop after 9,997
; recorded steps, then three NOPs, and stops at a HLT, which a user-mode program may not execute.
%include "debuggee.inc"

section .text
start:
  mov ecx, 2499
public Loop
  inc eax
  add edx, 3
  dec ecx
  jnz Loop
public Done
  nop
  nop
  nop
  nop
  hlt
  winapi ExitProcess, 3
