// The command language shared by the assembler and the expression evaluator: the scanner and the evaluator.
//
// Numbers are hexadecimal unless they end in a point ("10." is ten); keywords and registers are case-insensitive;
// ';' begins a comment. Errors are returned as a message and a column, never shown here.
#pragma once

#include "karveth/platform.h"

KARVETH_BEGIN

// What the last token read by Gettoken is. The meaning of gTokenvalue depends on it.
typedef enum Tokenkind {
  TOKEN_END = 0,         // end of the text, or a ';' (the input stays on it)
  TOKEN_REG8 = 1,        // register number; 8 any
  TOKEN_REG16 = 2,       // register number; 8 any
  TOKEN_REG32 = 3,       // register number; 8 any, 9 RA, 10 RB
  TOKEN_SEGREG = 4,      // ES CS SS DS FS GS
  TOKEN_FPUREG = 5,      // 0..7; 8 any
  TOKEN_MMXREG = 6,      // 0..7; 8 any
  TOKEN_XMMREG = 7,      // 0..7; 8 any
  TOKEN_CREG = 8,        // 0..7; 8 any
  TOKEN_DREG = 9,        // 0..7; 8 any
  TOKEN_SIZE = 10,       // size in bytes; a following PTR is part of it
  TOKEN_JUMPSIZE = 11,   // SHORT 1, LONG 2, NEAR 4, FAR 8
  TOKEN_LOCAL = 12,      // n of LOCAL.n
  TOKEN_ARG = 13,        // n of ARG.n
  TOKEN_PTR = 20,
  TOKEN_REP = 21,
  TOKEN_REPE = 22,
  TOKEN_REPNE = 23,
  TOKEN_LOCK = 24,
  TOKEN_NAME = 25,       // length; the name is in gTokentext
  TOKEN_INTEGER = 26,    // a hexadecimal number, character, constant or label address
  TOKEN_DECIMAL = 27,    // a number written with a trailing point
  TOKEN_ANYCONST = 28,   // CONST or OFFSET: any value, in search models
  TOKEN_FLOAT = 29,      // the value is in gTokenfloat
  TOKEN_EIP = 30,
  TOKEN_SIGNED = 31,
  TOKEN_UNSIGNED = 32,
  TOKEN_CHAR = 33,
  TOKEN_FLOATCAST = 34,
  TOKEN_DOUBLE = 35,
  TOKEN_FLOAT10 = 36,
  TOKEN_STRINGCAST = 37,
  TOKEN_UNICODE = 38,
  TOKEN_MSG = 39,
  TOKEN_STRING = 40,     // length; the characters are in gTokentext
  TOKEN_DATA = 41,       // item size of DB DW DD DQ DT
  TOKEN_RANGE = 42,      // ".."
  TOKEN_WINTEXT = 43,
  TOKEN_OPERATOR = 64,   // character code; a second character times 256 added
  TOKEN_IMPORT = 65,     // the import name is in gTokentext
  TOKEN_ERROR = 255,     // the message is in gTokenerror
} Tokenkind;

// Flags of Gettoken.
enum {
  GETTOKEN_NAMES = 0x1,    // an identifier that is no keyword stays a TOKEN_NAME
  GETTOKEN_IMPORTS = 0x2,  // "<&name>" is a TOKEN_IMPORT
  GETTOKEN_INNAME = 0x4,   // IN is a name, not the operator
};

// Two-character operator values.
enum {
  TOKENOP_IN = 0x4E49,
  TOKENOP_SHL = 0x3C3C,
  TOKENOP_SHR = 0x3E3E,
  TOKENOP_LE = 0x3D3C,
  TOKENOP_GE = 0x3D3E,
  TOKENOP_EQ = 0x3D3D,
  TOKENOP_NE = 0x3D21,
  TOKENOP_ANDAND = 0x2626,
  TOKENOP_OROR = 0x7C7C,
  TOKENOP_RANGE = 0x2E2E,
};

// Kinds of Exprresult; EXPR_SIGNED is added to a value made signed.
enum {
  EXPR_NONE = 0,
  EXPR_BYTE = 1,
  EXPR_WORD = 2,
  EXPR_DWORD = 4,
  EXPR_FLOAT4 = 5,
  EXPR_FLOAT8 = 7,
  EXPR_QWORD = 8,
  EXPR_FLOAT10 = 9,
  EXPR_ASCII = 11,
  EXPR_UNICODE = 12,
  EXPR_TEXT = 16,
  EXPR_REG8 = 33,
  EXPR_REG16 = 34,
  EXPR_REG32 = 36,
  EXPR_FPUREG = 41,
  EXPR_SEGREG = 42,
  EXPR_SIGNED = 0x100,
};

// Data types of Exprresult.
enum {
  EXPRTYPE_TEXT = 0,
  EXPRTYPE_UNSIGNED = 4,
  EXPRTYPE_SIGNED = 0x104,
  EXPRTYPE_QWORD = 8,
  EXPRTYPE_FLOAT = 9,
};

typedef struct Exprresult {
  int32_t kind;      // what the value came from; 0 after an error
  int32_t datatype;  // 0 after an error
  uint8_t value[10]; // u32, u64 or 80-bit float by data type; the text length for a text
  char text[TEXTLEN];  // the formatted value, a string result, or the error message
  uint32_t address;  // of a memory operand; the number of a register operand
} Exprresult;
KARVETH_ASSERT_SIZE(Exprresult, 278);

// Evaluates `text` with %A and %B, reading memory from `copy` (base, size) when given and registers of the thread.
// With `wholeline` anything after the expression is an error. Returns the characters consumed; on an error the text
// holds the message and the count shows where the scan stopped.
KARVETH_API int Evaluateexpression(Exprresult* result, const char* text, uint32_t a, uint32_t b, const uint8_t* copy,
                                   uint32_t copybase, uint32_t copysize, uint32_t threadid, int wholeline);

KARVETH_END
