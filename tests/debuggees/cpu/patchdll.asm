; patchdll.dll, linked at the base of the program that loads it, so that the system moves it and applies its fixups.
; Patchme reads the first of two values through an address that a fixup moves.
%include "debuggee.inc"

section .text
start:  ; the DLL's entry: every notification succeeds
  mov eax, 1
  ret 12

public Patchme
  mov ecx, values          ; the fixup
  mov eax, [byte ecx + 0]  ; patched to [ECX+4], the second value
  ret

section .data
values:
  dd 7, 9
