// Procedure limits, read from the analysis bytes of a module's code section. A procedure's bytes carry
// ANA_PROCSTART on its first byte, ANA_PROCEND on the first byte of its last command and ANA_PROCBODY in between;
// the continuation bytes of the last command carry none.

#include <cstdint>
#include <span>

#include "karveth/analysis.h"
#include "karveth/cpu.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "views/cpu/state.h"

namespace {

int Procbits(uint8_t decode) { return decode & ANA_PROCMASK; }

// The analysis bytes from the base of the block that holds the address, when the address lies among them.
struct Blockdecode {
  uint32_t base = 0;
  std::span<const uint8_t> bytes;
  bool Holds(uint32_t address) const { return address >= base && address - base < bytes.size(); }
};

Blockdecode Decodefromblock(uint32_t address) {
  const Memoryblock* block = Findmemory(address);
  if (!block) return {};
  uint32_t left = 0;
  const uint8_t* decode = Finddecode(block->base, &left);
  if (!decode) return {};
  return {block->base, {decode, left}};
}

std::span<const uint8_t> Decodefrom(uint32_t address) {
  uint32_t left = 0;
  const uint8_t* decode = Finddecode(address, &left);
  if (!decode) return {};
  return {decode, left};
}

}  // namespace

uint32_t Findprocbegin(uint32_t address) {
  const Blockdecode block = Decodefromblock(address);
  if (!block.Holds(address)) return 0;
  uint32_t offset = address - block.base;
  if (Procbits(block.bytes[offset]) == 0) return 0;
  for (;; --offset) {
    const int bits = Procbits(block.bytes[offset]);
    if (bits == ANA_PROCSTART || bits == 0) return block.base + offset;
    if (offset == 0) return 0;
  }
}

uint32_t Findprocend(uint32_t address) {
  const std::span<const uint8_t> decode = Decodefrom(address);
  if (decode.empty() || Procbits(decode[0]) == 0) return 0;
  for (uint32_t offset = 0; offset < decode.size(); ++offset) {
    const int bits = Procbits(decode[offset]);
    if (bits == ANA_PROCEND || bits == 0) return address + offset;
  }
  return 0;
}

uint32_t Findprevproc(uint32_t address) {
  const Blockdecode block = Decodefromblock(address);
  if (!block.Holds(address) || address == block.base) return 0;
  for (uint32_t offset = address - block.base; offset-- > 0;) {
    if (Procbits(block.bytes[offset]) == ANA_PROCSTART) return block.base + offset;
  }
  return 0;
}

uint32_t Findnextproc(uint32_t address) {
  const std::span<const uint8_t> decode = Decodefrom(address);
  for (uint32_t offset = 1; offset < decode.size(); ++offset) {
    if (Procbits(decode[offset]) == ANA_PROCSTART) return address + offset;
  }
  return 0;
}

int Getproclimits(uint32_t address, uint32_t* start, uint32_t* end) {
  const uint32_t begin = Findprocbegin(address);
  const uint32_t last = Findprocend(address);
  if (begin == 0 || last == 0) return -1;
  const std::span<const uint8_t> decode = Decodefrom(last);
  uint32_t length = 1;
  while (length < decode.size() && (decode[length] & ANA_TYPEMASK) == ANA_CODECONT) ++length;
  if (start) *start = begin;
  if (end) *end = last + length;
  return 0;
}

void Getdisassemblerrange(uint32_t* base, uint32_t* size) {
  if (base) *base = gCpu.disasm.base;
  if (size) *size = gCpu.disasm.size;
}
