; ORD.dll, which exports Foo by ordinal 5 only.
%include "debuggee.inc"

global _Foo

section .text
start:  ; the DLL's entry: every notification succeeds
  mov eax, 1
  ret 12

_Foo:
  mov eax, 5
  ret
