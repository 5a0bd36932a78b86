// Byte patterns of code that readers outside the disassembler look for.
#pragma once

#include <cstdint>
#include <optional>

// Commands that code looks for by their first bytes.
inline constexpr uint8_t kPushimmediate = 0x68;  // PUSH imm32
inline constexpr uint8_t kNop = 0x90;
inline constexpr uint8_t kPushf = 0x9C;
inline constexpr uint8_t kPopf = 0x9D;
inline constexpr uint8_t kReturn = 0xC3;  // RETN
inline constexpr uint8_t kInt3 = 0xCC;
inline constexpr uint8_t kIret = 0xCF;
inline constexpr uint8_t kCallrelative = 0xE8;  // CALL rel32
inline constexpr uint8_t kJumprelative = 0xE9;  // JMP rel32
inline constexpr uint8_t kJumpshort = 0xEB;     // JMP rel8
inline constexpr uint8_t kCli = 0xFA;
inline constexpr uint8_t kJumpthrough[2] = {0xFF, 0x25};  // JMP [address], the jump of an import stub

// Prefixes: lock and repeat, operand and address size, and the segment overrides by segment number (ES, CS, SS,
// DS, FS, GS).
inline constexpr uint8_t kLockprefix = 0xF0;
inline constexpr uint8_t kRepneprefix = 0xF2;
inline constexpr uint8_t kRepprefix = 0xF3;
inline constexpr uint8_t kOperandsizeprefix = 0x66;
inline constexpr uint8_t kAddresssizeprefix = 0x67;
inline constexpr uint8_t kSegmentprefixes[6] = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65};

// RETN, INT3, CALL and JMP: first bytes that read as text characters too but more likely start a command.
inline bool Isreturnorjump(uint8_t byte) {
  return byte == kReturn || byte == kInt3 || byte == kCallrelative || byte == kJumprelative || byte == kJumpshort;
}

// The stubs through which programs on the 9x family reach the exports of its shared system DLLs: PUSH target and
// JMP into the system area, ten bytes.
inline constexpr uint32_t kSystemarea = 0x80000000;  // where the 9x family maps its shared system DLLs
inline constexpr uint32_t kSystemstubsize = 10;

// The target that the stub at `address` pushes, when the `count` bytes there are one on the 9x family and both the
// target and the jump's destination lie in the system area.
std::optional<uint32_t> Systemstubtarget(const uint8_t* bytes, uint32_t count, uint32_t address);
