// The assembler: one line of command text into the machine code of one 32-bit x86 command, or into a search model
// whose mask says which bits of the code matter.
#pragma once

#include "karveth/platform.h"

KARVETH_BEGIN

enum {
  ASM_CODESIZE = 16,
  ASM_FINDMODELS = 8,  // alternative encodings that a command search collects
};

// One encoding of one command. A search matches bytes b where (b XOR code) AND mask is zero.
typedef struct Asmmodel {
  uint8_t code[ASM_CODESIZE];
  uint8_t mask[ASM_CODESIZE];
  int32_t length;         // 0 when nothing was assembled
  int32_t jumpsize;       // size of a relative jump displacement: 0 none, 1 or 4
  uint32_t jumpoffset;    // destination minus the command's length: the displacement at address A is this minus A
  int32_t jumpposition;   // offset of the displacement in code
} Asmmodel;
KARVETH_ASSERT_SIZE(Asmmodel, 48);

// The alternative encodings of one searched command; the first model of length 0 ends the list.
typedef Asmmodel Asmfindmodel[ASM_FINDMODELS];

// One alternative of one command of a searched sequence. In search mode Assemble writes the model and the two
// register masks and nothing else.
typedef struct Sequencemodel {
  Asmmodel model;
  int32_t anycount;        // n of "ANY n" for a slot of arbitrary commands, else 0
  int32_t textposition;    // offset of the command's line in the typed text
  uint8_t registera[ASM_CODESIZE];  // per code byte, the bits that hold the register variable RA
  uint8_t registerb[ASM_CODESIZE];  // the same for RB
} Sequencemodel;
KARVETH_ASSERT_SIZE(Sequencemodel, 88);

// Bits of Assemble's attempt number and constant size.
enum {
  ASMATTEMPT_SEARCH = (int)0x80000000,  // RA and RB allowed; the model is a Sequencemodel
  ASMATTEMPT_NUMBER = 0x7FFFFFFF,
  ASMCONST_SHORTDISP = 0x1,  // displacements that fit a signed byte take the one-byte form
  ASMCONST_SHORTIMM = 0x2,   // immediates of rows with a sign-extension bit that fit a signed byte take that form
};

// Assembles `text` for `address` (0: relative jumps are left as models). `attempt` selects the (attempt+1)-th
// encoding in table order that accepts the operands; callers try constant sizes 0 to 3 for each. Returns the length
// of the code; 0 for an empty or comment-only line, a data line with a non-zero attempt, or NULL arguments; on an
// error minus the offset at which scanning stopped. `message` (TEXTLEN) receives the error, or the comment after ';'
// on success. The model's length is 0 after every call that did not assemble.
KARVETH_API int Assemble(const char* text, uint32_t address, Asmmodel* model, int attempt, int constsize,
                         char* message);

KARVETH_END
