// The command table, the disassembler, and the formatting of addresses and values.
//
// Disasm decodes one command (or one data item that the analysis marked) from a copy of the debuggee's bytes. The
// other services name addresses, print floats, walk code by whole commands and judge commands before they run.
#pragma once

#include "karveth/platform.h"

KARVETH_BEGIN

// ---- The command table ---------------------------------------------------------------------------------------------

// How opcode bits and prefixes change the operands of a row.
enum Opcodebits {
  OPBITS_W = 0x01,           // bit 0 of the last opcode byte clear: operands are bytes
  OPBITS_S = 0x02,           // bit 1 of the last opcode byte set: the immediate is a sign-extended byte
  OPBITS_IOSTRING = 0x04,    // alone: an I/O string command
  OPBITS_W3 = 0x08,          // bit 3 of the last opcode byte clear: operands are bytes (MOV B0-BF)
  OPBITS_CC = 0x10,          // the low 4 bits of the last opcode byte are a condition code
  OPBITS_DATA16 = 0x20,      // operands are 16-bit whatever the prefixes
  OPBITS_LOOP = 0x40,        // LOOP family: taken depends on the counter and ZF
  OPBITS_PRIVILEGED = 0x80,  // alone: a privileged command; with OPBITS_W (0x81): an I/O command
  OPBITS_IO = 0x81,
};

enum Opcodeflags {
  OPFL_LOCK = 0x01,       // a LOCK prefix is allowed
  OPFL_BYTE = 0x02,       // operands are bytes whatever the W bit
  OPFL_PREDICATE = 0x04,  // taken only if the byte after ModRM, SIB and displacement equals type AND 7
  OPFL_FLAGS = 0x08,      // modifies the flags
  OPFL_KEEPORDER = 0x10,  // the HLA syntax keeps the Intel operand order
  OPFL_WRITE3 = 0x20,     // the third operand is written
  OPFL_WRITE2 = 0x40,     // the second operand is written
  OPFL_WRITE1 = 0x80,     // the first operand is written
};

// The high nibble of a row's type and of Disasmresult.commandtype.
enum Commandclass {
  CMDCLASS_PLAIN = 0x00,
  CMDCLASS_PUSH = 0x10,
  CMDCLASS_POP = 0x20,
  CMDCLASS_MMX = 0x30,
  CMDCLASS_FPU = 0x40,
  CMDCLASS_JMP = 0x50,
  CMDCLASS_JCC = 0x60,
  CMDCLASS_CALL = 0x70,
  CMDCLASS_RET = 0x80,
  CMDCLASS_POPFLAGS = 0x90,
  CMDCLASS_INTRET = 0xA0,
  CMDCLASS_REPSTRING = 0xB0,
  CMDCLASS_PRIVILEGED = 0xC0,
  CMDCLASS_SSE = 0xD0,
  CMDCLASS_3DNOW = 0xE0,
  CMDCLASS_BAD = 0xF0,  // never in a row: the type of undecodable bytes
  CMDCLASS_MASK = 0xF0,
  CMDTYPE_RARE = 0x08,     // rarely used command or form
  CMDTYPE_SUBTYPE = 0x07,  // show memory size; element size; compare predicate (by class)
  CMDTYPE_SHOWSIZE = 0x01,
  CMDTYPE_BCD = 0x09,  // in CMDCLASS_FPU: the BCD commands
};

// Operand kinds. Values below 0x80 appear in the command text; 0x80 and above are implicit.
enum Operandkind {
  OPKIND_NONE = 0x00,
  OPKIND_REG = 0x01,
  OPKIND_REG16 = 0x02,
  OPKIND_REGPAIR = 0x03,  // one register in both ModRM fields (assembler only)
  OPKIND_REGOPCODE = 0x04,
  OPKIND_REG32 = 0x05,
  OPKIND_ACC = 0x06,
  OPKIND_AX = 0x07,
  OPKIND_DX = 0x08,
  OPKIND_CL = 0x09,
  OPKIND_ST0 = 0x0A,
  OPKIND_STI = 0x0B,
  OPKIND_MMX = 0x0C,
  OPKIND_3DNOW = 0x0D,
  OPKIND_SSE = 0x0E,
  OPKIND_RM = 0x0F,
  OPKIND_RM8 = 0x10,
  OPKIND_RM16 = 0x11,
  OPKIND_RM32 = 0x12,
  OPKIND_R32 = 0x13,
  OPKIND_RMMMX = 0x14,
  OPKIND_RMMX = 0x15,
  OPKIND_RM3DNOW = 0x16,
  OPKIND_R3DNOW = 0x17,
  OPKIND_RMSSE = 0x18,
  OPKIND_RSSE = 0x19,
  OPKIND_RMSSE32 = 0x1A,
  OPKIND_RMSSE64 = 0x1B,
  OPKIND_JMPRM = 0x1C,
  OPKIND_ADDRESS = 0x1D,
  OPKIND_FARPTRSEG = 0x1E,
  OPKIND_JMPFARMEM = 0x1F,
  OPKIND_DESCRIPTOR = 0x20,
  OPKIND_BOUNDS = 0x21,
  OPKIND_MINT16 = 0x22,
  OPKIND_MCONTROL = 0x23,
  OPKIND_MINT32 = 0x24,
  OPKIND_M64 = 0x25,
  OPKIND_MBCD = 0x26,
  OPKIND_MFLOAT4 = 0x27,
  OPKIND_MFLOAT8 = 0x28,
  OPKIND_MFLOAT10 = 0x29,
  OPKIND_MFPUENV = 0x2A,
  OPKIND_MFPUSTATE = 0x2B,
  OPKIND_MFXSTATE = 0x2C,
  OPKIND_STRSRC = 0x2D,
  OPKIND_STRDST = 0x2E,
  OPKIND_XLAT = 0x2F,
  OPKIND_IMM = 0x30,
  OPKIND_IMMMASK = 0x31,
  OPKIND_VXD = 0x32,
  OPKIND_IMMS8 = 0x33,
  OPKIND_ONE = 0x34,
  OPKIND_SHIFT = 0x35,
  OPKIND_IMM8 = 0x36,
  OPKIND_IMM16 = 0x37,
  OPKIND_MOFFS = 0x38,
  OPKIND_REL8 = 0x39,
  OPKIND_REL = 0x3A,
  OPKIND_FARIMM = 0x3B,
  OPKIND_SREGSRC = 0x3C,
  OPKIND_SREGDST = 0x3D,
  OPKIND_SREGOPCODE = 0x3E,
  OPKIND_CR = 0x3F,
  OPKIND_DR = 0x40,
  OPKIND_IMPLICIT = 0x80,  // the first implicit kind
  OPKIND_RETADDR = 0x80,
  OPKIND_FARRETADDR = 0x81,
  OPKIND_PUSHSLOT = 0x82,
  OPKIND_POPSLOT = 0x83,
  OPKIND_POPFLAGS = 0x84,
  OPKIND_PUSHALL = 0x85,
  OPKIND_POPALL = 0x86,
  OPKIND_IACC = 0x87,
  OPKIND_IAH = 0x88,
  OPKIND_IFLAGS = 0x89,
  OPKIND_IST0 = 0x8A,
  OPKIND_IST1 = 0x8B,
  OPKIND_ICOUNT = 0x8C,
  OPKIND_IEDI = 0x8D,
  OPKIND_ISTRSRC = 0x8E,
  OPKIND_ISTRDST = 0x8F,
  OPKIND_IDX = 0x90,
  OPKIND_SETCCREG = 0x91,
};

// What the analyser's register emulator does for a row. EMU_NONE has no handler: every tracked register is forgotten.
enum Emulatorrole {
  EMU_NONE,
  EMU_KEEP,  // no tracked register changes
  EMU_DEST,  // the register of operand 1 becomes unknown
  EMU_EAX,
  EMU_EAXEDX,
  EMU_ECX,
  EMU_RETURN,  // ESP unknown, tracked stack emptied
  EMU_ECXESIEDI,
  EMU_ESIEDI,
  EMU_EAXECXESI,
  EMU_EAXESI,
  EMU_ECXESI,
  EMU_ECXEDI,
  EMU_EDI,
  EMU_ESI,
  EMU_MOV,
  EMU_XOR,
  EMU_ADD,
  EMU_SUB,
  EMU_AND,
  EMU_OR,
  EMU_INC,
  EMU_DEC,
  EMU_NOT,
  EMU_NEG,
  EMU_PUSH,
  EMU_POP,
  EMU_LEA,
  EMU_CALL,
  EMU_COUNT
};

// One encoding form of one command. The match word holds the up to three bytes after all prefixes (first byte in bits
// 0-7), shifted left by 8 with the repeat prefix in bits 0-7 when one was met; a row matches when
// (word XOR code) AND mask is 0. The table ends with a row whose mask is 0.
typedef struct Opcodeentry {
  uint32_t mask;
  uint32_t code;
  uint8_t length;    // opcode bytes after the prefixes (0 for a stand-alone repeat prefix)
  uint8_t bits;      // Opcodebits
  uint8_t flags;     // Opcodeflags
  uint8_t kind[3];   // Operandkind of operands 1 to 3; 0 ends the list
  uint8_t type;      // Commandclass, CMDTYPE_RARE and subtype
  uint32_t emulate;  // Emulatorrole: the analyser's handler for the row
  const char* name;  // "JE,JZ" aliases; "&" operand-size and "$" address-size forms split by ':'; '*' a size letter
} Opcodeentry;
KARVETH_ASSERT_SIZE(Opcodeentry, 23);

// ---- The disassembler ----------------------------------------------------------------------------------------------

// How often each of EAX..EDI enters an operand's address (with the index scale); 1 for a register operand.
typedef struct Operandrecord {
  uint8_t type;  // operand-type code; 0x40 for an immediate
  uint8_t size;  // in bytes, 0 when above 16
  uint8_t scale[8];
  uint8_t segment;    // segment register, 0xFF none
  uint32_t constant;  // displacement or immediate
} Operandrecord;
KARVETH_ASSERT_SIZE(Operandrecord, 15);

enum Knownstate {
  KNOWN_UNKNOWN = 0,
  KNOWN_CONSTANT = 1,
  KNOWN_FIXUP = 2,   // a constant that a fixup covers
  KNOWN_LOADED = 3,  // loaded from the dword at the address in the value
};

enum { KNOWN_STACKSLOTS = 32 };

// What the analyser's emulator knows of the registers and the stack between commands.
typedef struct Knownregisters {
  uint32_t values[8];
  int32_t states[8];  // Knownstate
  uint32_t memoryaddress;
  int32_t memorystate;
  uint32_t pushedvalues[KNOWN_STACKSLOTS];
  int32_t pushedstates[KNOWN_STACKSLOTS];
  int32_t stackdepth;
} Knownregisters;
KARVETH_ASSERT_SIZE(Knownregisters, 332);

// Operand-type codes of infotype, memorytype and Operandrecord.type.
enum Operandtype {
  OPTYPE_NONE = 0,
  OPTYPE_BYTE = 1,
  OPTYPE_WORD = 2,
  OPTYPE_DWORD = 4,
  OPTYPE_FLOAT4 = 5,
  OPTYPE_FARPTR = 6,
  OPTYPE_FLOAT8 = 7,
  OPTYPE_QWORD = 8,
  OPTYPE_FLOAT10 = 9,
  OPTYPE_BCD = 10,
  OPTYPE_3DNOW = 13,
  OPTYPE_SSE = 14,
  OPTYPE_REGISTER = 0x20,  // the bit that all register types share
  OPTYPE_REG8 = 0x21,
  OPTYPE_REG16 = 0x22,
  OPTYPE_REG32 = 0x24,
  OPTYPE_MMXREG = 0x28,
  OPTYPE_FPUREG = 0x29,
  OPTYPE_SEGREG = 0x2A,
  OPTYPE_3DNOWREG = 0x2D,
  OPTYPE_SSEREG = 0x2E,
  OPTYPE_IMMEDIATE = 0x40,
};

enum { DISASM_INFOSLOTS = 3 };

typedef struct Disasmresult {
  uint32_t address;
  char dump[TEXTLEN];
  char text[TEXTLEN];
  char comment[TEXTLEN];
  char operandinfo[DISASM_INFOSLOTS][TEXTLEN];
  int32_t commandtype;  // Commandclass, CMDTYPE_RARE and subtype; CMDCLASS_BAD when nothing was decoded
  int32_t memorytype;
  int32_t prefixcount;
  int32_t indexscale;  // 0 without registers in the address, else the index scale, 1 for base registers only
  uint32_t jumpconstant;
  uint32_t switchtable;
  uint32_t addressconstant;
  uint32_t immediate;
  int32_t haszero;
  int32_t fixupstart;  // offset of the first 32-bit constant, prefixes included, when fixupbytes > 0
  int32_t fixupbytes;  // 4 for each 32-bit constant
  uint32_t destination;
  int32_t condition;  // -1 not evaluated, 1 taken or true, 0 not
  int32_t error;      // Disasmerror
  uint32_t warnings;  // Disasmwarning
  int32_t infotype[DISASM_INFOSLOTS];
  int32_t infosize[DISASM_INFOSLOTS];
  int32_t infovalid[DISASM_INFOSLOTS];
  uint32_t infoaddress[DISASM_INFOSLOTS];
  uint32_t infovalue[DISASM_INFOSLOTS];
  Operandrecord operands[3];
  Knownregisters known;
  int32_t changesflags;
  int32_t written[3];
  uint8_t infostack[DISASM_INFOSLOTS];
  uint8_t reserved[88];
  uint8_t colours[TEXTLEN];  // per character of text: 0 none, else 0x80 OR a colour word of the scheme
} Disasmresult;
KARVETH_ASSERT_SIZE(Disasmresult, 2400);

// The low 4 bits of the mode of Disasm. Bits 16-19 choose highlighting scheme 1 to 4 in the text modes.
enum Disasmmode {
  DISASMMODE_LENGTH = 0,     // length only; the result is not cleared
  DISASMMODE_TYPES = 1,      // also command type, constants, addresses and operand information
  DISASMMODE_ANALYSE = 2,    // as 1, then the row's emulator handler runs
  DISASMMODE_TEXT = 3,       // also hex dump and command text
  DISASMMODE_COMMENTS = 4,   // also comments and operand information texts
  DISASMMODE_REGISTERS = 5,  // also values from the registers of the thread given
  DISASMMODE_RUNTRACE = 6,   // also values from a run-trace step, counted back
  DISASMMODE_MASK = 0x0F,
  DISASMMODE_SCHEMESHIFT = 16,
};

enum Disasmerror {
  DISASMERROR_NONE = 0,
  DISASMERROR_UNKNOWNCOMMAND = 1,
  DISASMERROR_CROSSESBLOCKEND = 2,
  DISASMERROR_UNDEFINEDSEGMENT = 3,
  DISASMERROR_ILLEGALREGISTER = 4,
  DISASMERROR_MEMORYDISALLOWED = 5,
  DISASMERROR_LOCKDISALLOWED = 6,
  DISASMERROR_INTERNAL = 7,
  DISASMERROR_CSDISALLOWED = 8,
};

enum Disasmwarning {
  DISASMWARNING_FAR = 0x1,
  DISASMWARNING_SEGMENTMODIFIED = 0x2,
  DISASMWARNING_PRIVILEGED = 0x4,
  DISASMWARNING_IO = 0x8,
  DISASMWARNING_SHIFTRANGE = 0x10,
  DISASMWARNING_SUPERFLUOUSPREFIX = 0x20,
  DISASMWARNING_LOCKPREFIX = 0x40,
  DISASMWARNING_UNALIGNEDSTACK = 0x80,
  DISASMWARNING_NONSTANDARD = 0x100,
  DISASMWARNING_DANGEROUS = 0x1000,
  DISASMWARNING_MAYCRASH = 0x2000,
};

// Decodes one command or one analysed data item from `size` bytes that were copied from `address`. `decode` holds the
// analysis bytes of the same range, or is NULL. Returns the bytes taken: 0 only for a size of 0. Only the main thread
// calls it; the result depends on the arguments, the options and, in modes 4 to 6, the debuggee.
KARVETH_API uint32_t Disasm(const uint8_t* bytes, uint32_t size, uint32_t address, const uint8_t* decode,
                            Disasmresult* result, int mode, uint32_t threadid);

// ---- Data items, characters and conditions -------------------------------------------------------------------------

// Writes " (TAB)", " ('A')" and the like for the low byte of `character`; 0 and nothing written for others.
KARVETH_API int Decodecharacter(char* text, uint32_t character);
// The name of the well-known constant (or "-" and it) that `value` is close to; 0 and an empty text when none.
KARVETH_API int Decodefloatconstant(char* text, long double value);
// 1 when the x86 condition (low 4 bits of `code`) holds for `eflags`.
KARVETH_API int Checkcondition(int code, uint32_t eflags);

// ---- Addresses and values ------------------------------------------------------------------------------------------

enum Addressmode {
  ADDRMODE_LOCALMODULE = 0x0001,  // no module name inside the module of the reference address
  ADDRMODE_NOMODULE = 0x0002,     // no module name before a label
  ADDRMODE_ALLOCATED = 0x0004,    // an unnamed address outside allocated memory gives nothing
  ADDRMODE_INMODULE = 0x0008,     // an unnamed address outside every module gives nothing
  ADDRMODE_SAMEMODULE = 0x0010,   // an unnamed address only in the module of the reference address
  ADDRMODE_NONUMBER = 0x0020,     // an unnamed address is never a number
  ADDRMODE_THUNKS = 0x0040,       // recognise jump stubs through imports
  ADDRMODE_OFFSET = 0x0080,       // "OFFSET " before a label outside its module's code
  ADDRMODE_STRINGS = 0x0100,      // comment: a text stored at the address
  ADDRMODE_ENTRY = 0x0200,        // comment "Entry address" for an unnamed call destination
  ADDRMODE_EXPORTTHUNK = 0x2000,  // follow a stub without an import name to the export it holds
};

// Writes the symbol of `address` (module.label, <&DLL.import>, module.00401234...) and returns its length, 0 when none.
// `comment` (256 characters, or NULL) receives what is stored at the address: a text, a stub's target.
KARVETH_API int Decodeaddress(uint32_t address, uint32_t reference, int mode, char* symbol, int symbollength,
                              char* comment);
enum Relativemode {
  RELATIVE_NOMODULE = 0x0002,  // no module name before the procedure's label
  RELATIVE_NOTFIRST = 0x1000,  // nothing for the procedure's first byte
};

// label+offset for an address inside an analysed procedure; 0 when none. `mode` holds RELATIVE_* bits.
KARVETH_API int Decoderelativeoffset(uint32_t address, int mode, char* text, int textlength);
// The end of a chain of at most 10 jump stubs from `address`; 0 for 0 and 0xFFFFFFFF.
KARVETH_API uint32_t Followcall(uint32_t address);

// Float texts; each returns the length written into a buffer of TEXTLEN.
KARVETH_API int Printfloat4(char* text, float value);
KARVETH_API int Printfloat8(char* text, double value);
KARVETH_API int Printfloat10(char* text, long double value);
// " {high, low}" of the two floats in 8 bytes.
KARVETH_API int Print3dnow(char* text, const uint8_t* value);
// " {f3, f2, f1, f0}" of the four floats in 16 bytes.
KARVETH_API int Printsse(char* text, const uint8_t* value);

// ---- Walking code and judging commands -----------------------------------------------------------------------------

struct Registers;

// The address `count` (at most 127) commands before `address` in the block; `copy` is the block's bytes or NULL.
KARVETH_API uint32_t Disassembleback(const uint8_t* copy, uint32_t base, uint32_t size, uint32_t address, int count,
                                     int useanalysis);
// The address `count` commands after `address`, never past the block's end.
KARVETH_API uint32_t Disassembleforward(const uint8_t* copy, uint32_t base, uint32_t size, uint32_t address, int count,
                                        int useanalysis);
// 1 when executing the command is risky (reason in `reason`, 256 characters, when given), 0 if not, -1 for no bytes.
KARVETH_API int Issuspicious(const uint8_t* bytes, uint32_t size, uint32_t address, uint32_t threadid,
                             const struct Registers* registers, char* reason);
// 1 for the x86 prefix bytes.
KARVETH_API int Isprefix(int byte);
// The length of a filling command (NOP, INT3, MOV r,r, LEA r,[r+0]...) at `offset`, 0 if none.
KARVETH_API int Isfilling(uint32_t offset, const uint8_t* data, uint32_t datasize, uint32_t alignment);

KARVETH_END
