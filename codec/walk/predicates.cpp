// Judging a command before it runs, and recognising prefixes and the filling between procedures.
#include <cstring>

#include "base/text.h"
#include "codec/commands/names.h"
#include "codec/walk/codebytes.h"
#include "karveth/breakpoints.h"
#include "karveth/disasm.h"
#include "karveth/memory.h"
#include "karveth/threads.h"

namespace {

constexpr uint32_t kSilentread = MEMMODE_USER | MEMMODE_SILENT;
constexpr uint32_t kParagraph = 16;       // a two-byte filling never starts at a paragraph's last byte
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
    if (Readmemory(&flags, registers->general[REG_ESP], sizeof flags, kSilentread) != sizeof flags) {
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
  const uint32_t misalignment = alignment ? offset & (alignment - 1) : 0;
  const uint32_t left = datasize - offset;
  const uint8_t* at = data + offset;
  auto has = [&](uint32_t count) { return left >= count; };
  if ((at[0] == kNop || at[0] == kInt3) && misalignment != 0) return 1;
  if (!has(2)) return 0;
  const uint8_t modrm = at[1];
  const int mod = Modrmmod(modrm), reg = Modrmreg(modrm), rm = Modrmrm(modrm);
  // XCHG or MOV of a register with itself, unless it would run into a paragraph's start.
  const bool movesitself = at[0] >= kXchg8 && at[0] <= kMovload && mod == MOD_REGISTER && reg == rm;
  if (movesitself && misalignment != 0 && misalignment != kParagraph - 1) return 2;
  if (at[0] != kLea) return 0;
  // LEA r,[r+0] with a byte displacement, directly or through a SIB byte without an index (an index would change
  // the register), or with a dword displacement.
  if (mod == MOD_DISPLACEMENT8 && rm != RM_SIB && reg == rm && has(3) && at[2] == 0) return 3;
  if (mod == MOD_DISPLACEMENT8 && rm == RM_SIB && has(4)) {
    const uint8_t sib = at[2];
    if (Sibbase(sib) == reg && Sibindex(sib) == SIB_NOINDEX && at[3] == 0) return 4;
  }
  if (mod == MOD_DISPLACEMENTFULL && rm != RM_SIB && reg == rm && has(6) && at[2] == 0 && at[3] == 0 && at[4] == 0 &&
      at[5] == 0)
    return 6;
  return 0;
}
