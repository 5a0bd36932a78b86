#include "engine/lowlevel/nativecommand.h"

#include <cstring>

#include "karveth/platform.h"

// The stub, assembled into read-only data and copied into an executable page: it takes the address of a
// Nativeblock, loads the registers and flags from it, runs the slot and stores them back.
extern "C" const uint8_t gNativestub[];
extern "C" const uint8_t gNativestubslot[];
extern "C" const uint8_t gNativestubend[];

asm(R"(
  .section .rdata,"dr"
  .globl _gNativestub, _gNativestubslot, _gNativestubend
_gNativestub:
  push %ebp
  push %ebx
  push %esi
  push %edi
  mov 20(%esp), %ebx
  push %ebx
  pushl 32(%ebx)
  popfl
  mov 0(%ebx), %eax
  mov 4(%ebx), %ecx
  mov 8(%ebx), %edx
  mov 20(%ebx), %ebp
  mov 24(%ebx), %esi
  mov 28(%ebx), %edi
  mov 12(%ebx), %ebx
_gNativestubslot:
  .fill 8, 1, 0x90
  pushfl
  push %ebx
  mov 8(%esp), %ebx
  mov %eax, 0(%ebx)
  mov %ecx, 4(%ebx)
  mov %edx, 8(%ebx)
  mov %ebp, 20(%ebx)
  mov %esi, 24(%ebx)
  mov %edi, 28(%ebx)
  pop %eax
  mov %eax, 12(%ebx)
  pop %eax
  mov %eax, 32(%ebx)
  pop %eax
  pop %edi
  pop %esi
  pop %ebx
  pop %ebp
  ret
_gNativestubend:
  .text
)");

namespace {

enum { REGISTERS = 8, ESPINDEX = 4 };

struct Nativeblock {
  uint32_t registers[REGISTERS];  // EAX, ECX, EDX, EBX, ESP (unused), EBP, ESI, EDI
  uint32_t flags;
};

using Nativeentry = void (*)(Nativeblock*);

constexpr size_t kCodearea = 128;

// The page that runs the stub, writable only while a command is copied in.
uint8_t* Codearea() {
  static uint8_t* area = static_cast<uint8_t*>(VirtualAlloc(nullptr, kCodearea, MEM_COMMIT, PAGE_READWRITE));
  return area;
}

bool Protect(uint8_t* area, DWORD protection) {
  DWORD previous = 0;
  return VirtualProtect(area, kCodearea, protection, &previous) != 0;
}

}  // namespace

int Executecommandnative(const uint8_t* command, int length, uint32_t* registers, uint32_t* flags) {
  const size_t stubsize = size_t(gNativestubend - gNativestub);
  const size_t slot = size_t(gNativestubslot - gNativestub);
  uint8_t* area = Codearea();
  if (!command || length < 0 || length > NATIVECOMMAND_MAXSIZE || !registers || !flags || !area || stubsize > kCodearea)
    return -1;
  if (!Protect(area, PAGE_READWRITE)) return -1;
  std::memcpy(area, gNativestub, stubsize);
  std::memcpy(area + slot, command, size_t(length));
  if (!Protect(area, PAGE_EXECUTE_READ)) return -1;
  FlushInstructionCache(GetCurrentProcess(), area, kCodearea);

  Nativeblock block;
  std::memcpy(block.registers, registers, sizeof block.registers);
  block.flags = *flags;
  reinterpret_cast<Nativeentry>(area)(&block);
  for (int index = 0; index < REGISTERS; ++index)
    if (index != ESPINDEX) registers[index] = block.registers[index];
  *flags = block.flags;
  return 0;
}
