// What the code analyser leaves behind for the rest of the program: the analysis map of a module, its jump
// references, the items of the procedure, switch and hint tables, the call pairs and the debug variables.
//
// The map, the jump references, the hints and the procedure and switch items are stored byte for byte in user-data
// files, so every code and layout here is also a file format.
#pragma once

#include "karveth/platform.h"

KARVETH_BEGIN

struct Module;  // a loaded executable module, owned by the module records

// ---------------------------------------------------------------------------------------------------------------------
// The analysis map: one byte per byte of a module's code section, addressed by offset from the code base. A module
// whose map pointer is NULL is not analysed.

// Bits 0..4 of a map byte: the kind of item that starts or continues at that byte.
typedef enum Anatype {
  ANA_UNKNOWN = 0x00,    // not analysed
  ANA_BYTE = 0x01,       // byte of data
  ANA_WORD = 0x02,       // word
  ANA_DATACONT = 0x03,   // continuation byte of a data item
  ANA_DWORD = 0x04,      // dword
  ANA_FLOAT4 = 0x05,     // 4-byte float
  ANA_FWORD = 0x06,      // 6-byte far pointer
  ANA_FLOAT8 = 0x07,     // 8-byte float
  ANA_QWORD = 0x08,      // qword
  ANA_FLOAT10 = 0x09,    // 10-byte float
  ANA_TBYTE = 0x0A,      // 10-byte integer
  ANA_ASCII = 0x0B,      // piece of ASCII text: this byte and the ANA_DATACONT bytes after it, at most 16 in all
  ANA_UNICODE = 0x0C,    // piece of UNICODE text: this pair and the pairs of ANA_DATACONT bytes after it
  ANA_PACKED8 = 0x0D,    // 8-byte packed item; kept when met, never written by the analyser
  ANA_PACKED16 = 0x0E,   // 16-byte packed item; kept when met, never written by the analyser
  ANA_INDEXBYTE = 0x11,  // byte of a switch index table (shown without a character comment)
  ANA_CODECONT = 0x13,   // continuation byte of a command
  ANA_COMMAND = 0x1D,    // first byte of a command
  ANA_JUMPDEST = 0x1E,   // first byte of a command that a jump leads to
  ANA_CALLDEST = 0x1F,   // first byte of a command that is a call destination or the entry point
} Anatype;

enum {
  ANA_TYPEMASK = 0x1F,  // the Anatype of a map byte
  // Bits 5..6: where the byte stands in a procedure. Only procedure recognition sets them.
  ANA_PROCMASK = 0x60,
  ANA_PROCSTART = 0x20,  // first byte of the procedure's first command, and only that byte
  ANA_PROCBODY = 0x40,   // any byte after the first, up to the first byte of the last command
  ANA_PROCEND = 0x60,    // first byte of the procedure's last command; its continuation bytes carry no bits
  // Bit 7: the item was established with certainty rather than guessed.
  ANA_CONFIRMED = 0x80,
  ANA_TEXTPIECE = 16,  // bytes of text that one ANA_ASCII or ANA_UNICODE item covers at most
};

// ---------------------------------------------------------------------------------------------------------------------
// Jump references: every jump, conditional jump, switch jump and call inside a module's code section. Both ends are
// offsets from the module's code base, not addresses: subtract the code base before searching. After an analysis the
// array is sorted by destination, then source (Comparejumpreferences), without duplicates, and every destination lies
// inside the code section.

typedef enum Jumpreftype {
  JREF_JUMP = 0,         // unconditional jump, or a call turned into a jump over inline text
  JREF_CONDITIONAL = 1,  // conditional jump
  JREF_SWITCH = 2,       // jump through an entry of a switch table
  JREF_CALL = 3,         // direct call, or call through an entry of a call table
} Jumpreftype;

typedef struct Jumpreference {
  uint8_t type;          // Jumpreftype
  uint32_t source;       // offset of the jumping command from the code base
  uint32_t destination;  // offset of the destination from the code base
} Jumpreference;
KARVETH_ASSERT_SIZE(Jumpreference, 9);

enum {
  JUMPREF_INITIALCAPACITY = 16384,  // references, set when an analysis starts; it doubles when full
};

// ---------------------------------------------------------------------------------------------------------------------
// Items of the session's procedure table ("Procedure data"). The first three fields are the item header.

enum {
  PROC_PURE = 0x4000,           // a pure procedure: no side effects
  PROC_RETNKNOWN = 0x10000,     // every return is RETN n with the same n of at least 1
  PROC_RETNUNKNOWN = 0x20000,   // returns differ or pop nothing
  PROC_UNCONFIRMED = 0x100000,  // added by the call-stack walker for a destination that the map does not mark
};

typedef struct Proceduredata {
  uint32_t start;         // address of the first command: the key
  uint32_t size;          // distance from the start to the first byte of the last command; 1 when not walked to
  uint32_t type;          // PROC_... bits
  uint32_t framesetup;    // offset of MOV EBP,ESP or ENTER from the start; 0 when no frame release was found
  uint32_t framerelease;  // offset of POP EBP or LEAVE from the start; 0 when none
  uint32_t returnbytes;   // n of RETN n with PROC_RETNKNOWN, else 0
  uint32_t reserved;      // 0
  uint32_t localbytes;    // bytes of local variables that the prologue reserves, 0 if none
} Proceduredata;
KARVETH_ASSERT_SIZE(Proceduredata, 32);

// ---------------------------------------------------------------------------------------------------------------------
// Items of the session's switch table ("Switch data"). The first three fields are the item header.

typedef enum Switchkind {
  SWITCH_PLAIN = 0,
  SWITCH_CHARS = 0x100000,       // case values are text characters
  SWITCH_MESSAGES = 0x200000,    // case values are window messages
  SWITCH_EXCEPTIONS = 0x400000,  // case values are exception codes
} Switchkind;

typedef struct Switchdata {
  uint32_t address;      // address of the command that starts the switch: the key
  uint32_t size;         // 1
  uint32_t kind;         // Switchkind
  uint32_t lowest;       // lowest address among the case destinations and the default destination
  uint32_t highest;      // highest such address
  uint32_t defaultcase;  // address of the default case, 0 when there is none
  uint32_t casecount;    // case values, the default not counted
  uint32_t firstcase;    // running number of the first case value within the module
} Switchdata;
KARVETH_ASSERT_SIZE(Switchdata, 32);

// The text of case value i (0 .. casecount-1) of a switch is the NAMETYPE_CASEVALUE name at the module base plus
// firstcase plus i; the running numbers go on from switch to switch in address order, so no two switches overlap.

// ---------------------------------------------------------------------------------------------------------------------
// Items of the session's table of analysis hints ("Analysis hints"), by which the user steers the analyser. The
// three fields are the item header.

typedef enum Analysishinttype {
  HINT_BYTE = ANA_BYTE,
  HINT_WORD = ANA_WORD,
  HINT_DWORD = ANA_DWORD,
  HINT_ASCII = ANA_ASCII,
  HINT_UNICODE = ANA_UNICODE,
  HINT_COMMAND = ANA_COMMAND,
} Analysishinttype;  // other types are stored and ignored

typedef struct Analysishint {
  uint32_t address;
  uint32_t size;  // bytes
  uint32_t type;  // Analysishinttype
} Analysishint;
KARVETH_ASSERT_SIZE(Analysishint, 12);

// ---------------------------------------------------------------------------------------------------------------------
// Call pairs: every call that the analyser met, held once sorted by caller and once sorted by callee.

enum {
  CALLPAIR_UNKNOWN = 0xFFFFFFFFu,  // callee of a call whose destination is not known
};

typedef struct Callpair {
  uint32_t callee;  // final destination of the call, CALLPAIR_UNKNOWN when unknown
  uint32_t caller;  // address of the CALL command
  uint8_t marks;    // work bits of the call-tree walk, cleared by each walk before use
} Callpair;
KARVETH_ASSERT_SIZE(Callpair, 9);

// ---------------------------------------------------------------------------------------------------------------------
// Debug variables: what debug information declares in a scope, in a growing array that the module owns. A variable
// that lives in registers over parts of its scope is followed by range records in its own chain.

typedef enum Debugkind {
  DEBUGKIND_NONE = 0x0000,      // module and source-module scopes
  DEBUGKIND_REGISTER = 0x0002,  // register variable
  DEBUGKIND_TYPEDEF = 0x0004,   // user-defined type name
  DEBUGKIND_PROCREF = 0x0020,   // global procedure reference
  DEBUGKIND_DATAREF = 0x0021,   // global data reference
  DEBUGKIND_BPREL = 0x0200,     // EBP-relative argument or local
  DEBUGKIND_LOCALDATA = 0x0201,
  DEBUGKIND_GLOBALDATA = 0x0202,
  DEBUGKIND_LOCALPROC = 0x0204,
  DEBUGKIND_GLOBALPROC = 0x0205,
  DEBUGKIND_BLOCK = 0x0207,
  DEBUGKIND_LABEL = 0x0209,
  DEBUGKIND_RANGE = 0x0211,  // an address range over which the preceding variable lives in a register
} Debugkind;

typedef struct Debugvariable {
  int32_t next;        // next variable of the scope, or next range record of the variable; -1 ends the chain
  int16_t kind;        // Debugkind
  int32_t type;        // type index; the register number for a range record
  int32_t offset;      // EBP offset, absolute address or register number, by kind; a range record's start
  int32_t size;        // bytes; 0 until computed from the type; a range record's length
  int32_t firstrange;  // index of the first range record, -1 none
  int32_t namekey;     // address of the NAMETYPE_DEBUGSTRING name, 0 none
} Debugvariable;
KARVETH_ASSERT_SIZE(Debugvariable, 26);

KARVETH_END
