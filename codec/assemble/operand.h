// One operand of an assembler line as the operand parser reads it, before any command-table row is tried.
#pragma once

#include <cstdint>

enum {
  ASMREG_ANY = 8,  // any register of the class (search models)
  ASMREG_RA = 9,   // the register variables of command sequences
  ASMREG_RB = 10,
  ASMREG_SLOTS = 11,
};

// Jump modifiers written before an operand.
enum Jumpmodifier {
  JUMP_SHORT = 0x1,
  JUMP_LONG = 0x2,
  JUMP_NEAR = 0x4,
  JUMP_FAR = 0x8,
  JUMP_WRITTEN = 0x80,  // the working set of a row search: modifiers were written and no jump kind looked at them
};

struct Asmoperand {
  int type = 0;  // 0 absent, else the Operandkind that stands for the class
  int size = 0;  // bytes; memory: the size keyword or 0
  int index = -1;  // register number; memory: the index register
  int scale = 0;
  int base = -1;
  int32_t displacement = 0;  // memory displacement, constant, far offset
  bool undefined = false;    // CONST or OFFSET took part in the value
  int segment = -1;          // memory: the segment written; far address: the selector
  int jumpmodifiers = 0;     // Jumpmodifier
};

// Reads one operand from the current token on and leaves the token after it; TOKEN_ERROR with gTokenerror on an
// error. `search` allows the register variables and the any-registers.
void Parseoperand(Asmoperand* operand, bool search);
