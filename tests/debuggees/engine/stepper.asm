; Walks through the commands that stepping treats apart: a direct and an indirect call, a repeated string move, a
; push of the flags and a call into the system, then writes two dwords of one page, lets a second thread and itself
; run Work and takes one branch of Choose. It exits with Choose's 3 plus the two runs of Work, 5, or with 99 when it
; saw the trap flag in the flags it pushed.
%include "debuggee.inc"

section .text
start:
public Direct
  call Twice
public Indirect
  call [Pointer]
public Copy
  mov esi, Source
  mov edi, Target
  mov ecx, 8
  rep movsb
public Flags
  pushfd
  pop ebx
  mov [Pushedflags], ebx
public System
  winapi GetTickCount
public Writes
  mov dword [Neighbour], 1
  mov dword [Watched], 2
public Threads
  winapi CreateThread, 0, 0, Work, 0, 0, 0
  mov [Threadhandle], eax
  winapi WaitForSingleObject, [Threadhandle], -1
  call Afterjoin
  nop
  nop
  mov eax, 2
  call Choose
  add eax, [Worked]
  test dword [Pushedflags], 0x100
  jz Finish
  mov eax, 99
public Finish
  winapi ExitProcess, eax

public Twice
  mov eax, 2
  ret

; The thread procedure, also called by the main thread.
public Work
  inc dword [Worked]
  xor eax, eax
  ret 4

; Gives 3 for 2 and 9 for anything else.
public Choose
  cmp eax, 2
  je Chosen
  mov eax, 9
  ret
public Chosen
  mov eax, 3
  ret

; The main thread's own run of Work, a moment after the second thread ended, so that the end has been reported
; before Work is reached. (It lies last so that the commands above keep their addresses.)
public Afterjoin
  winapi Sleep, 200
  push 0
  call Work
  ret

section .data
public Pointer
  dd Twice
public Source
  db "stepping"
public Target
  times 8 db 0
public Pushedflags
  dd 0
public Threadhandle
  dd 0
public Worked
  dd 0
public Neighbour
  dd 0
public Watched
  dd 0
