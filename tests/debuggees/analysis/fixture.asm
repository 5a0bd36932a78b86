; A small program for the code analyser: a jump table and an index table in the code, embedded text, a handler
; installation, calls that push their arguments, and recursion. Assembled flat at the program's code address, so
; that the native tests can lay the same bytes as a PE image, with or without relocations.
bits 32
%ifidn __OUTPUT_FORMAT__, bin
  org 0x401000
%else
  global start
  section .text
%endif

start:
  push ebp
  mov ebp, esp
  push handler
  push dword [fs:0]
  mov [fs:0], esp
  push 2
  call classify
  add esp, 4
  push 5
  call factorial
  add esp, 4
  push message
  call show
  add esp, 4
  mov eax, 1
  call pick
  pop dword [fs:0]
  add esp, 4
  pop ebp
  ret

; A switch over 0..3 through a table of case addresses.
classify:
  mov eax, [esp+4]
  cmp eax, 3
  ja .other
  jmp [cases + eax*4]
.zero:
  mov eax, 10
  ret
.one:
  mov eax, 11
  ret
.two:
  mov eax, 12
  ret
.three:
  mov eax, 13
  ret
.other:
  xor eax, eax
  ret

align 4
cases:
  dd classify.zero, classify.one, classify.two, classify.three
message:
  db "Hello from the fixture", 0

align 4
factorial:
  push ebp
  mov ebp, esp
  mov eax, [ebp+8]
  cmp eax, 1
  jbe .done
  dec eax
  push eax
  call factorial
  add esp, 4
  imul eax, [ebp+8]
.done:
  pop ebp
  ret

show:
  mov eax, [esp+4]
  ret 4

; Chooses one of two actions through a byte index table.
pick:
  movzx eax, byte [choices + eax]
  jmp [actions + eax*4]
.first:
  mov eax, 1
  ret
.second:
  mov eax, 2
  ret

align 4
actions:
  dd pick.first, pick.second
choices:
  db 0, 1, 1, 0

handler:
  xor eax, eax
  ret
