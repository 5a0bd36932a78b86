; The loader that hosts a DLL under the debugger: a small Windows program with no run-time library.
;
; It loads the DLL named on its command line, publishes a control block at 0x420020 (behind a 32-byte banner at
; 0x420000) and waits. When the debugger writes a function address into the block, the loader pushes the arguments,
; loads the registers, calls the function, stores the registers back and executes an INT3 at its pause address.
;
; The image is written by hand (nasm -f bin) so that the addresses above hold whatever the code's size: the code
; section's virtual size reaches up to the data section, and the data section ends in uninitialised buffers.

BITS 32

IMAGEBASE   equ 0x400000
CODERVA     equ 0x1000
DATARVA     equ 0x20000
DATAVSIZE   equ 0x4000
FILEALIGN   equ 0x200

%define RVA(label, section_start, section_rva) ((label) - (section_start) + (section_rva))
%define CODE(label) (RVA(label, codestart, CODERVA))
%define DATA(label) (RVA(label, datastart, DATARVA))
%define VA_CODE(label) (IMAGEBASE + CODE(label))
%define VA_DATA(label) (IMAGEBASE + DATA(label))

ERROREXIT   equ 0x1001
MAXARGS     equ 10
ARGBUFSIZE  equ 1024

; ---------------------------------------------------------------------------------------------------- headers
headers:
dosheader:
    dw 'MZ'
    times 29 dw 0
    dd peheader - headers
peheader:
    db 'PE', 0, 0
    dw 0x014C                          ; i386
    dw 2                               ; sections
    dd 0, 0, 0
    dw optionalend - optional
    dw 0x010F                          ; executable, 32-bit, no relocations, no symbols
optional:
    dw 0x010B
    db 1, 0
    dd DATARVA - CODERVA               ; size of code: the whole code section
    dd dataend - datastart             ; size of initialised data
    dd DATAVSIZE - (dataend - datastart)
    dd CODE(start)                     ; entry point
    dd CODERVA                         ; base of code
    dd DATARVA                         ; base of data
    dd IMAGEBASE
    dd 0x1000                          ; section alignment
    dd FILEALIGN
    dw 4, 0, 0, 0, 4, 0
    dd 0
    dd DATARVA + DATAVSIZE             ; size of image
    dd headersend - headers
    dd 0
    dw 2                               ; Windows GUI
    dw 0
    dd 0x100000, 0x1000, 0x100000, 0x1000
    dd 0
    dd 16
    dd DATA(exports), exportsend - exports
    dd DATA(imports), importsend - imports
    times 10 dd 0, 0
    dd DATA(iat), iatend - iat
    times 3 dd 0, 0
optionalend:
sections:
    db '.text', 0, 0, 0
    dd DATARVA - CODERVA               ; virtual size: up to the data section, no gap
    dd CODERVA
    dd codeend - codestart
    dd codestart - headers
    dd 0, 0
    dw 0, 0
    dd 0x60000020                      ; code, execute, read
    db '.data', 0, 0, 0
    dd DATAVSIZE
    dd DATARVA
    dd dataend - datastart
    dd datastart - headers
    dd 0, 0
    dw 0, 0
    dd 0xC0000040                      ; initialised data, read, write
    align FILEALIGN, db 0
headersend:

; ---------------------------------------------------------------------------------------------------- code
codestart:

%macro API 1
    call [VA_DATA(iat_%1)]
%endmacro

start:
    API GetCommandLineA
    mov esi, eax
    ; Skip the program's own path: quoted up to the closing quote, else up to the first blank.
    cmp byte [esi], '"'
    jne .plain
    inc esi
.quoted:
    mov al, [esi]
    test al, al
    jz .blanks
    inc esi
    cmp al, '"'
    jne .quoted
    jmp .blanks
.plain:
    mov al, [esi]
    test al, al
    jz .blanks
    cmp al, ' '
    je .blanks
    cmp al, 9
    je .blanks
    inc esi
    jmp .plain
.blanks:
    mov al, [esi]
    cmp al, ' '
    je .nextblank
    cmp al, 9
    jne .named
.nextblank:
    inc esi
    jmp .blanks
.named:
    test al, al
    jnz .load
    mov eax, VA_DATA(textmissing)
    jmp giveup
.load:
    push esi
    API LoadLibraryA
    test eax, eax
    jnz .loaded
    mov eax, VA_DATA(textunable)
    jmp giveup
.loaded:
    mov [VA_DATA(blockdllbase)], eax
    push 0
    API GetModuleHandleA
    mov [VA_DATA(blockinstance)], eax
    mov [VA_DATA(wcinstance)], eax
    push VA_DATA(windowclass)
    API RegisterClassA
    push 0                             ; no creation data
    push dword [VA_DATA(blockinstance)]
    push 0                             ; no menu
    push 0                             ; no owner
    push 100
    push 200
    push 0x80000000                    ; CW_USEDEFAULT
    push 0x80000000
    push 0x10CF0000                    ; WS_OVERLAPPEDWINDOW | WS_VISIBLE
    push VA_DATA(windowtitle)
    push VA_DATA(classname)
    push 0
    API CreateWindowExA
    mov [VA_DATA(blockwindow)], eax
    push 9                             ; SW_RESTORE
    push eax
    API ShowWindow

ready:
    cmp dword [VA_DATA(blockfunction)], 0
    je idle
    mov [VA_DATA(savedesp)], esp
    mov [VA_DATA(savedebp)], ebp
    mov ecx, 16
.zeros:
    push 0
    loop .zeros
    mov ecx, [VA_DATA(blockargcount)]
    cmp ecx, MAXARGS
    jbe .count
    mov esp, [VA_DATA(savedesp)]
    mov eax, VA_DATA(texttoomany)
    jmp giveup
.count:
    mov esi, VA_DATA(blockarguments)
    jecxz .pushed
.push:
    push dword [esi]
    add esi, 4
    loop .push
.pushed:
    mov [VA_DATA(espbefore)], esp
    mov eax, [VA_DATA(blockregisters)]
    mov ecx, [VA_DATA(blockregisters) + 4]
    mov edx, [VA_DATA(blockregisters) + 8]
    mov ebx, [VA_DATA(blockregisters) + 12]
    mov esi, [VA_DATA(blockregisters) + 16]
    mov edi, [VA_DATA(blockregisters) + 20]
callsite:
    call [VA_DATA(blockfunction)]
    mov [VA_DATA(blockregisters)], eax
    mov [VA_DATA(blockregisters) + 4], ecx
    mov [VA_DATA(blockregisters) + 8], edx
    mov [VA_DATA(blockregisters) + 12], ebx
    mov [VA_DATA(blockregisters) + 16], esi
    mov [VA_DATA(blockregisters) + 20], edi
    mov eax, esp
    sub eax, [VA_DATA(espbefore)]
    mov [VA_DATA(blockremoved)], eax
    mov esp, [VA_DATA(savedesp)]
    mov ebp, [VA_DATA(savedebp)]
    mov dword [VA_DATA(blockfunction)], 0
pause:
    int3
    jmp ready

idle:
    push 0
    API Sleep
.messages:
    push 1                             ; PM_REMOVE
    push 0
    push 0
    push 0
    push VA_DATA(message)
    API PeekMessageA
    test eax, eax
    jz ready
    cmp dword [VA_DATA(message) + 4], 0x12  ; WM_QUIT
    je .quit
    push VA_DATA(message)
    API TranslateMessage
    push VA_DATA(message)
    API DispatchMessageA
    jmp .messages
.quit:
    push 0
    API ExitProcess

; EAX: the reason, kept in the block for the debugger.
giveup:
    mov [VA_DATA(blockerror)], eax
    push ERROREXIT
    API ExitProcess

windowproc:
    mov eax, [esp + 8]
    cmp eax, 0x10                      ; WM_CLOSE
    je .close
    cmp eax, 2                         ; WM_DESTROY
    je .destroy
    jmp [VA_DATA(iat_DefWindowProcA)]
.close:
    push dword [esp + 4]
    API DestroyWindow
    xor eax, eax
    ret 16
.destroy:
    push 0
    API PostQuitMessage
    xor eax, eax
    ret 16

    align FILEALIGN, db 0
codeend:

; ---------------------------------------------------------------------------------------------------- data
datastart:
banner:
    db 'Karveth DLL loader, version 1.0', 0
    times 32 - ($ - banner) db 0
block:
blockerror:       dd 0
blockinstance:    dd 0
blockwindow:      dd 0
blockdllbase:     dd 0
blockready:       dd VA_CODE(ready)
blockcallsite:    dd VA_CODE(callsite)
blockworkarea:    dd VA_DATA(workarea)
blockpause:       dd VA_CODE(pause)
                  times 4 dd 0
blockfunction:    dd 0
blockregisters:   times 6 dd 0
blockargcount:    dd 0
blockarguments:   times MAXARGS dd 0
blockremoved:     dd 0
                  dd 0
blockend:
%if blockend - banner != 160
%error "the control block must be 128 bytes behind a 32-byte banner"
%endif

textmissing:   db 'Missing DLL name', 0
textunable:    db 'Unable to load DLL', 0
texttoomany:   db 'Too many parameters', 0
classname:     db 'KarvethDllLoader', 0
windowtitle:   db 'Karveth DLL loader', 0

    align 4, db 0
windowclass:
    dd 0                               ; style
    dd VA_CODE(windowproc)
    dd 0, 0
wcinstance:
    dd 0
    dd 0, 0                            ; no icon, no cursor
    dd 6                               ; COLOR_WINDOW + 1
    dd 0
    dd VA_DATA(classname)

; Imports: one descriptor per library, the lookup tables, the address table and the names.
imports:
    dd DATA(lookupkernel), 0, 0, DATA(namekernel), DATA(iatkernel)
    dd DATA(lookupuser), 0, 0, DATA(nameuser), DATA(iatuser)
    dd 0, 0, 0, 0, 0
importsend:

lookupkernel:
    dd DATA(hint_GetCommandLineA), DATA(hint_LoadLibraryA), DATA(hint_GetModuleHandleA)
    dd DATA(hint_Sleep), DATA(hint_ExitProcess), 0
lookupuser:
    dd DATA(hint_RegisterClassA), DATA(hint_CreateWindowExA), DATA(hint_ShowWindow), DATA(hint_PeekMessageA)
    dd DATA(hint_TranslateMessage), DATA(hint_DispatchMessageA), DATA(hint_DefWindowProcA)
    dd DATA(hint_DestroyWindow), DATA(hint_PostQuitMessage), 0

iat:
iatkernel:
iat_GetCommandLineA:    dd DATA(hint_GetCommandLineA)
iat_LoadLibraryA:       dd DATA(hint_LoadLibraryA)
iat_GetModuleHandleA:   dd DATA(hint_GetModuleHandleA)
iat_Sleep:              dd DATA(hint_Sleep)
iat_ExitProcess:        dd DATA(hint_ExitProcess)
                        dd 0
iatuser:
iat_RegisterClassA:     dd DATA(hint_RegisterClassA)
iat_CreateWindowExA:    dd DATA(hint_CreateWindowExA)
iat_ShowWindow:         dd DATA(hint_ShowWindow)
iat_PeekMessageA:       dd DATA(hint_PeekMessageA)
iat_TranslateMessage:   dd DATA(hint_TranslateMessage)
iat_DispatchMessageA:   dd DATA(hint_DispatchMessageA)
iat_DefWindowProcA:     dd DATA(hint_DefWindowProcA)
iat_DestroyWindow:      dd DATA(hint_DestroyWindow)
iat_PostQuitMessage:    dd DATA(hint_PostQuitMessage)
                        dd 0
iatend:

%macro HINT 1
hint_%1:
    dw 0
    db %str(%1), 0
    align 2, db 0
%endmacro

HINT GetCommandLineA
HINT LoadLibraryA
HINT GetModuleHandleA
HINT Sleep
HINT ExitProcess
HINT RegisterClassA
HINT CreateWindowExA
HINT ShowWindow
HINT PeekMessageA
HINT TranslateMessage
HINT DispatchMessageA
HINT DefWindowProcA
HINT DestroyWindow
HINT PostQuitMessage

namekernel:    db 'KERNEL32.dll', 0
nameuser:      db 'USER32.dll', 0

; Exports: ten 1,024-byte buffers Arg1 .. Arg10 that call arguments may point to.
    align 4, db 0
exports:
    dd 0, 0
    dw 0, 0
    dd DATA(exportname)
    dd 1                               ; ordinal base
    dd MAXARGS, MAXARGS
    dd DATA(exportaddresses), DATA(exportnames), DATA(exportordinals)
exportaddresses:
%assign k 0
%rep MAXARGS
    dd DATA(argbuffers) + k * ARGBUFSIZE
  %assign k k + 1
%endrep
; Sorted by name: Arg1, Arg10, Arg2 .. Arg9.
exportnames:
    dd DATA(argname1), DATA(argname10)
%assign k 2
%rep 8
    dd DATA(argname %+ k)
  %assign k k + 1
%endrep
exportordinals:
    dw 0, 9, 1, 2, 3, 4, 5, 6, 7, 8
exportname:    db 'loaddll.exe', 0
%assign k 1
%rep MAXARGS
  %defstr digits k
argname %+ k:  db 'Arg', digits, 0
  %assign k k + 1
%endrep
exportsend:

    align FILEALIGN, db 0
dataend:

; Uninitialised data behind the file's end: the loader's work area and the argument buffers.
absolute datastart + (dataend - datastart)
savedesp:      resd 1
savedebp:      resd 1
espbefore:     resd 1
message:       resd 7
workarea:      resb 256
    alignb 16
argbuffers:    resb MAXARGS * ARGBUFSIZE
%if DATA($) > DATARVA + DATAVSIZE
%error "the data section outgrows its virtual size"
%endif
