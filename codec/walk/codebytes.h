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
inline constexpr uint8_t kInt = 0xCD;               // INT imm8
inline constexpr uint8_t kBreakpointvector = 0x03;  // INT 3 in its two-byte form, after kInt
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

// Bytes of a slot of the 32-bit stack: what PUSH and CALL take, and the unit of arguments and locals.
inline constexpr int kStackslot = 4;

// The stubs through which programs on the 9x family reach the exports of its shared system DLLs: PUSH target and
// JMP into the system area, ten bytes.
inline constexpr uint32_t kSystemarea = 0x80000000;  // where the 9x family maps its shared system DLLs
inline constexpr uint32_t kSystemstubsize = 10;

// The target that the stub at `address` pushes, when the `count` bytes there are one on the 9x family and both the
// target and the jump's destination lie in the system area.
std::optional<uint32_t> Systemstubtarget(const uint8_t* bytes, uint32_t count, uint32_t address);

// The fields of a ModRM byte: mod in bits 6..7, reg in bits 3..5 (a register, or an extension of the opcode), r/m in
// bits 0..2. A SIB byte has the scale as a power of two in bits 6..7, the index in bits 3..5, the base in bits 0..2.
enum Modrmfield {
  MOD_NODISPLACEMENT = 0,
  MOD_DISPLACEMENT8 = 1,
  MOD_DISPLACEMENTFULL = 2,  // a displacement of the address size
  MOD_REGISTER = 3,          // r/m names a register, not memory
  RM_SIB = 4,                // 32-bit addresses with mod 0..2: a SIB byte follows
  RM_DISPLACEMENT = 5,       // 32-bit addresses with mod 0: a displacement stands alone
  RM_DISPLACEMENT16 = 6,     // 16-bit addresses with mod 0: a displacement stands alone
  SIB_SCALE4 = 2,
  SIB_NOINDEX = 4,
  SIB_NOBASE = 5,  // with mod 0: a 32-bit displacement in place of a base
};
inline constexpr int Modrmmod(uint8_t modrm) { return modrm >> 6; }
inline constexpr int Modrmreg(uint8_t modrm) { return (modrm >> 3) & 7; }
inline constexpr int Modrmrm(uint8_t modrm) { return modrm & 7; }
inline constexpr bool Isregisterform(uint8_t modrm) { return Modrmmod(modrm) == MOD_REGISTER; }
inline constexpr uint8_t Modrmbyte(int mod, int reg, int rm) { return static_cast<uint8_t>(mod << 6 | reg << 3 | rm); }
inline constexpr int Sibscale(uint8_t sib) { return sib >> 6; }
inline constexpr int Sibindex(uint8_t sib) { return (sib >> 3) & 7; }
inline constexpr int Sibbase(uint8_t sib) { return sib & 7; }
inline constexpr uint8_t Sibbyte(int scale, int index, int base) {
  return static_cast<uint8_t>(scale << 6 | index << 3 | base);
}

// The eight arithmetic operations by their number in bits 3..5 of their one-byte opcodes, which is also the reg field
// of the immediate forms.
enum Arithmetic { ARITH_ADD, ARITH_OR, ARITH_ADC, ARITH_SBB, ARITH_AND, ARITH_SUB, ARITH_XOR, ARITH_CMP };
// The operands of those opcodes by bits 0..2: destination first, 8 for byte operands.
enum Arithmeticform {
  ARITHFORM_RM8REG8,
  ARITHFORM_RMREG,
  ARITHFORM_REG8RM8,
  ARITHFORM_REGRM,
  ARITHFORM_ALIMM8,
  ARITHFORM_EAXIMM32,
};
inline constexpr uint8_t Arithmeticopcode(Arithmetic operation, Arithmeticform form) {
  return static_cast<uint8_t>(operation << 3 | form);
}
// The Arithmeticform of one of those opcodes (0x00..0x3F), -1 for any other opcode.
inline constexpr int Arithmeticformof(uint8_t opcode) {
  const int form = opcode & 7;
  return opcode >> 3 <= ARITH_CMP && form <= ARITHFORM_EAXIMM32 ? form : -1;
}
inline constexpr uint8_t kArithmeticimm8 = 0x80;        // operation r/m8, imm8
inline constexpr uint8_t kArithmeticimm32 = 0x81;       // operation r/m32, imm32
inline constexpr uint8_t kArithmeticsignedimm8 = 0x83;  // operation r/m32, imm8 extended by its sign

// Commands with a register in bits 0..2 of the opcode.
inline constexpr uint8_t kIncregister = 0x40;   // INC r32
inline constexpr uint8_t kDecregister = 0x48;   // DEC r32
inline constexpr uint8_t kPushregister = 0x50;  // PUSH r32
inline constexpr uint8_t kPushebp = 0x55;       // PUSH EBP, which opens a stack frame
inline constexpr uint8_t kPopregister = 0x58;   // POP r32
inline constexpr uint8_t kMovimmediate = 0xB8;  // MOV r32, imm32
inline constexpr uint8_t kOpcoderegistermask = 0x07;
inline constexpr uint8_t kOpcodebasemask = 0xF8;

// Other one-byte commands that the analyser matches by their bytes.
inline constexpr uint8_t kPushimmediate8 = 0x6A;     // PUSH imm8, extended by its sign
inline constexpr uint8_t kTest8 = 0x84;              // TEST r/m8, r8
inline constexpr uint8_t kTest32 = 0x85;             // TEST r/m32, r32
inline constexpr uint8_t kXchg8 = 0x86;              // XCHG r/m8, r8
inline constexpr uint8_t kXchg32 = 0x87;             // XCHG r/m32, r32
inline constexpr uint8_t kMovstore8 = 0x88;          // MOV r/m8, r8
inline constexpr uint8_t kMovstore = 0x89;           // MOV r/m32, r32
inline constexpr uint8_t kMovload8 = 0x8A;           // MOV r8, r/m8
inline constexpr uint8_t kMovload = 0x8B;            // MOV r32, r/m32
inline constexpr uint8_t kLea = 0x8D;                // LEA r32, m
inline constexpr uint8_t kPopmemory = 0x8F;          // POP r/m32 (reg field 0)
inline constexpr uint8_t kTestal = 0xA8;             // TEST AL, imm8
inline constexpr uint8_t kTesteax = 0xA9;            // TEST EAX, imm32
inline constexpr uint8_t kMovstoreimmediate = 0xC7;  // MOV r/m32, imm32 (reg field 0)
inline constexpr uint8_t kReturnimmediate = 0xC2;    // RETN imm16
inline constexpr uint8_t kEnter = 0xC8;
inline constexpr uint8_t kLeave = 0xC9;
// Groups whose reg field chooses the operation.
inline constexpr uint8_t kUnarygroup8 = 0xF6;  // TEST r/m8, imm8 (0), NOT, NEG, MUL, IMUL, DIV, IDIV
inline constexpr uint8_t kUnarygroup32 = 0xF7;
inline constexpr uint8_t kIncdecgroup8 = 0xFE;   // INC (0) and DEC (1) of r/m8
inline constexpr uint8_t kIncdecgroup32 = 0xFF;  // INC (0), DEC (1), CALL (2), JMP (4), PUSH (6) of r/m32
enum Opcodeextension { EXTENSION_TEST = 0, EXTENSION_INC = 0, EXTENSION_DEC = 1, EXTENSION_JUMPINDIRECT = 4 };

// The two-byte commands, after the escape byte.
inline constexpr uint8_t kTwobyteescape = 0x0F;
inline constexpr uint8_t kJumpnearconditional = 0x80;   // Jcc rel32, the condition in bits 0..3
inline constexpr uint8_t kMovzx8 = 0xB6;                // MOVZX r32, r/m8
inline constexpr uint8_t kJumpshortconditional = 0x70;  // Jcc rel8, the condition in bits 0..3 of the one byte
inline constexpr uint8_t kConditionmask = 0x0F;

// The conditions of Jcc, SETcc and CMOVcc by their code.
enum Conditioncode {
  CONDITION_O,
  CONDITION_NO,
  CONDITION_B,
  CONDITION_AE,
  CONDITION_E,
  CONDITION_NE,
  CONDITION_BE,
  CONDITION_A,
  CONDITION_S,
  CONDITION_NS,
  CONDITION_PE,
  CONDITION_PO,
  CONDITION_L,
  CONDITION_GE,
  CONDITION_LE,
  CONDITION_G,
};
