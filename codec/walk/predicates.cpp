// Judging a command before it runs, and recognising prefixes and the filling between procedures.
#include <cstring>

#include "base/text.h"
#include "codec/walk/codebytes.h"
#include "karveth/breakpoints.h"
#include "karveth/disasm.h"
#include "karveth/memory.h"
#include "karveth/threads.h"

namespace {

constexpr uint32_t kSilentread = MEMMODE_USER | MEMMODE_SILENT;
constexpr int kActivebreakpoint = 0x200;  // what Getactivebreakpoint reports for a user INT3

void Setreason(char* reason, const char* text) {
  if (reason) Copytext(Textspan(reason), text);
}

const Memoryblock* Blockof(uint32_t address) {
  const Memoryblock* block = Findmemory(address);
  if (block) return block;
  Listmemory();
  return Findmemory(address);
}

bool Hasbreakpoint(uint32_t address, uint32_t size) {
  for (uint32_t i = 0; i < size; i++)
    if (Getactivebreakpoint(address + i) & kActivebreakpoint) return true;
  return false;
}

}  // namespace

int Isprefix(int byte) {
  for (const uint8_t segment : kSegmentprefixes)
    if (byte == segment) return 1;
  return byte == kOperandsizeprefix || byte == kAddresssizeprefix || byte == kLockprefix || byte == kRepneprefix ||
         byte == kRepprefix;
}

int Issuspicious(const uint8_t* bytes, uint32_t size, uint32_t address, uint32_t threadid, const Registers* registers,
                 char* reason) {
  if (reason) reason[0] = '\0';
  if (!bytes || size == 0) return -1;
  if (bytes[0] == kCli) return 1;
  Disasmresult result;
  Disasm(bytes, size, address, nullptr, &result, DISASMMODE_REGISTERS, threadid);
  if (result.error != 0 || result.warnings != 0) {
    Setreason(reason, result.comment);
    return 1;
  }
  const uint32_t prefixes = static_cast<uint32_t>(result.prefixcount);
  if (registers && prefixes < size && bytes[prefixes] == kPopf) {
    uint32_t flags = 0;
    if (Readmemory(&flags, registers->general[4], 4, kSilentread) != 4) {
      Setreason(reason, "Access to non-existing memory");
      return 1;
    }
    if (flags & EFLAGS_TRAP) {
      Setreason(reason, "Single-step trap will be set");
      return 1;
    }
  }
  for (int slot = 0; slot < 2; slot++) {
    const int type = result.infotype[slot];
    if (type == 0 || (type & OPTYPE_REGISTER) || result.infostack[slot]) continue;
    // The address is known when the value was read or the information names the address, even one of 0 whose read
    // failed: MOV EAX,[EAX] with EAX = 0 must be judged too.
    if (!result.infovalid[slot] && result.operandinfo[slot][0] == '\0') continue;
    const uint32_t operand = result.infoaddress[slot];
    const Memoryblock* block = Blockof(operand);
    if (!block) {
      Setreason(reason, "Access to non-existing memory");
      return 1;
    }
    if (registers) {
      const uint32_t esp = registers->general[4];
      const Memoryblock* stack = Findmemory(esp);
      if (stack == block && operand < esp) {
        Setreason(reason, "Access to unused part of stack");
        return 1;
      }
    }
    if (Hasbreakpoint(operand, static_cast<uint32_t>(result.infosize[slot] > 0 ? result.infosize[slot] : 1))) {
      Setreason(reason, "Access to memory with INT3 breakpoint");
      return 1;
    }
  }
  return 0;
}

int Isfilling(uint32_t offset, const uint8_t* data, uint32_t datasize, uint32_t alignment) {
  if (!data || offset >= datasize) return 0;
  const uint32_t m = alignment ? alignment - 1 : 0;
  const uint32_t left = datasize - offset;
  const uint8_t* at = data + offset;
  auto has = [&](uint32_t count) { return left >= count; };
  if ((at[0] == 0x90 || at[0] == 0xCC) && (offset & m) != 0) return 1;
  if (!has(2)) return 0;
  const uint8_t modrm = at[1];
  const int mod = modrm >> 6, reg = (modrm >> 3) & 7, rm = modrm & 7;
  if (at[0] >= 0x86 && at[0] <= 0x8B && mod == 3 && reg == rm && (offset & m) != 0 && (offset & m) != 15) return 2;
  if (at[0] != 0x8D) return 0;
  if (mod == 1 && rm != 4 && reg == rm && has(3) && at[2] == 0) return 3;
  // LEA r,[r+0] through a SIB byte without an index; with an index it would change the register.
  if (mod == 1 && rm == 4 && has(4)) {
    const uint8_t sib = at[2];
    if ((sib & 7) == reg && ((sib >> 3) & 7) == 4 && at[3] == 0) return 4;
  }
  if (mod == 2 && rm != 4 && reg == rm && has(6) && at[2] == 0 && at[3] == 0 && at[4] == 0 && at[5] == 0) return 6;
  return 0;
}
