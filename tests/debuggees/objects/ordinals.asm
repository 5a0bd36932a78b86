; Imports Foo from ORD.dll by its ordinal, 5, and exits with what it returns.
%include "debuggee.inc"

extern __imp__Foo

section .text
start:
  call [__imp__Foo]
  winapi ExitProcess, eax
