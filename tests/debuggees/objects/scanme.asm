; Library code for the object-file scanner: one function that calls another, written once as an OMF object
; (nasm -f obj) and once as a COFF object (nasm -f win32). The program objects.exe links the COFF one in.
%ifidn __OUTPUT_FORMAT__, obj
segment _TEXT use32 public class=CODE align=16
%else
section .text code align=16
%endif

global _Scaled
global _Scaledtwice
extern _Callee

_Scaled:
  push ebp
  mov ebp, esp
  mov eax, [ebp + 8]
  imul eax, eax, 0x1234567
  push eax
  call _Callee
  add esp, 4
  xor eax, 0x55AA55AA
  pop ebp
  ret

_Scaledtwice:
  push dword [esp + 4]
  call _Scaled
  add esp, 4
  add eax, eax
  ret
