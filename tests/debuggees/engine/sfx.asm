; A self-extractor in miniature: its entry lies in a section after the code; it copies the real code into the code
; section, which the build makes writable, and jumps to it. The real code exits with 6.
%include "debuggee.inc"

section .text
public Real
  times 32 db 0xCC

section .unpack code
start:
  mov esi, Packed
  mov edi, Real
  mov ecx, Packedend - Packed
  rep movsb
  jmp Real

section .data
Packed:
  push 6
  call [__imp__ExitProcess@4]
Packedend:
extern __imp__ExitProcess@4
