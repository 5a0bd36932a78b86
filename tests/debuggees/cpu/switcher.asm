; Chooses one of twelve results through a switch on its argument, called from three places, and exits with the
; sum of the three results.
%include "debuggee.inc"

section .text
start:
  push 1
  call Choose
  mov ebx, eax
  push 5
  call Choose
  add ebx, eax
  push 20
  call Choose
  add ebx, eax
  winapi ExitProcess, ebx

public Choose
  mov eax, [esp+4]
  cmp eax, 11
  ja .other
  jmp [cases + eax*4]
.case0:
  mov eax, 1
  ret 4
.case1:
  mov eax, 2
  ret 4
.case2:
  mov eax, 3
  ret 4
.case3:
  mov eax, 4
  ret 4
.case4:
  mov eax, 5
  ret 4
.case5:
  mov eax, 6
  ret 4
.case6:
  mov eax, 7
  ret 4
.case7:
  mov eax, 8
  ret 4
.case8:
  mov eax, 9
  ret 4
.case9:
  mov eax, 10
  ret 4
.case10:
  mov eax, 11
  ret 4
.case11:
  mov eax, 12
  ret 4
.other:
  xor eax, eax
  ret 4

align 4
cases:
  dd Choose.case0, Choose.case1, Choose.case2, Choose.case3, Choose.case4, Choose.case5, Choose.case6, Choose.case7, Choose.case8, Choose.case9, Choose.case10, Choose.case11
