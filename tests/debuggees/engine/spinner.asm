; Spins until EAX is nonzero, which only a debugger can make it, and exits with EAX.
%include "debuggee.inc"

section .text
start:
  xor eax, eax
public Spin
  test eax, eax
  jz Spin
  winapi ExitProcess, eax
