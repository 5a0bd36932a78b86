; Code for the disassembler's searches: a short and a long jump to one place, PUSH and POP of one register around
; other commands and a pair of two registers, and a command whose bytes run on under a breakpoint. Exits with 0.
%include "debuggee.inc"

section .text
start:
  xor eax, eax
  cmp eax, 1
  je Longjump            ; never taken, but it makes the long jump code too
public Shortjump
  jmp short Target
public Longjump
  jmp strict near Target
public Target
  push ebx               ; one register around two commands
  mov ebx, 1
  add eax, ebx
  pop ebx
  push ecx               ; two registers
  inc eax
  pop edx
  push esi               ; one register around one command
  nop
  pop esi
public Marked
  mov eax, 0x12345678
public Covered
  inc eax
  winapi ExitProcess, 0
