; A little of everything that the disassembler, the assembler, the expressions and the known functions show: a memory
; operand with a displacement, conditional jumps either way, pushes of a text's address, a float, a counted loop and
; calls of Windows functions whose arguments have named types. It ends by asking a question and exiting with 0.
%include "debuggee.inc"

extern _ExitProcess@4
extern __imp__CreateFileA@28
extern __imp__wsprintfA
extern __imp__SendMessageA@16
extern __imp__MessageBoxA@16

section .text
start:
  mov esi, Pair
  mov eax, [esi+4]
  cmp eax, [esi]
public Notequal
  jne Skip
public Equal
  je Same
Skip:
  nop
Same:
  push Wide
  push Hello
  call Helper
  add esp, 8
  push Hello
public Greeting
  call Greet
  fld dword [Pi]
  fstp st0
  mov eax, 0x80
  db 0xC7, 0xC0, 1, 0, 0, 0              ; MOV EAX,1 in its longer form
  xor ecx, ecx
public Count
  inc ecx
  cmp ecx, 8
  jb Count
  push 0
  push 0
  push 3                                 ; OPEN_EXISTING
  push 0
  push 0
  push 0x80000000                        ; GENERIC_READ
  push Missing
public Open
  call [__imp__CreateFileA@28]
public Opened
  push 42
  push Hello
  push Format
  push Buffer
public Print
  call [__imp__wsprintfA]
  add esp, 16
  push Hello
  push 0
  push 0x0C                              ; WM_SETTEXT
  push 0
public Settext
  call [__imp__SendMessageA@16]
  push 0x24                              ; MB_YESNO|MB_ICONQUESTION
  push Title
  push Question
  push 0
public Ask
  call [__imp__MessageBoxA@16]
  push 0
public Leave
  call _ExitProcess@4

; Returns its first argument; it has no name of its own.
Helper:
  mov eax, [esp+4]
  ret

public Greet
  mov eax, [esp+4]
  ret 4

  align 4
public Pi
  dd 3.14159265

section .data
Pair:
  dd 5, 5
Hello:
  db "Hello", 0
Wide:
  dw 'W', 'i', 'd', 'e', 0
Missing:
  db "no such file.txt", 0
Format:
  db "%s %d", 0
Title:
  db "Samples", 0
Question:
  db "Go on?", 0
Buffer:
  times 64 db 0
