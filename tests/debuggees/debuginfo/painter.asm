; Calls Paint(hwnd, prc, count), whose frame holds a RECT rc and an int[4] buf, and exits. borlandfixture appends
; debug data that declares all of this, at these offsets from `start`.
%include "debuggee.inc"

section .text
start:
  push 3
  push Area
  push 0x1234
  call Paint
  add esp, 12
  winapi ExitProcess, 0
  times 0x100 - ($ - start) nop

Paint:
  push ebp
  mov ebp, esp
  sub esp, 32
  mov eax, [ebp + 8]   ; hwnd
  mov [ebp - 16], eax  ; rc.left
  mov eax, [ebp - 8]   ; rc.right
  mov ecx, [ebp + 16]  ; count
  mov [ebp - 28], ecx  ; buf[1]
  leave
  ret
  times 0x180 - ($ - start) nop

Area:
  dd 1, 2, 3, 4
