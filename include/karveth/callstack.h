// The call stack of a paused thread: the chain of return addresses on its stack, each with the procedure that returns
// through it, the command that called it, the frame pointer valid inside it and the decoded arguments of the call.
//
// Without debug information the walker tries, frame by frame, the frame pointer of a procedure whose EBP frame the
// analysis knows, then a simulation of the code from the current address to its return, and last a scan of the stack
// for a return address whose call leads into the current procedure. Frames of the first two methods are exact.
#pragma once

#include "karveth/platform.h"

KARVETH_BEGIN

// The walker's state from one frame to the next.
typedef struct Stackframe {
  uint32_t eip;            // where the current procedure is executing
  uint32_t esp;            // the stack at that point, 4-aligned
  uint32_t ebp;            // the current procedure's frame pointer, 0 when not valid
  uint32_t exact;          // 1 found by the frame pointer or the simulation, 0 by the scan
  uint32_t slot;           // the stack address that holds the return address
  uint32_t returnaddress;  // the value in the slot
  uint32_t returnbytes;    // argument bytes the current procedure removes on return (its RETN n)
  uint32_t call;           // the CALL command that ends at the return address
  uint32_t procedure;      // entry of the current procedure (the CALL's destination), 0 when unknown
  uint32_t nextebp;        // the caller's frame pointer, 0 when not known
} Stackframe;
KARVETH_ASSERT_SIZE(Stackframe, 40);

// Callstackitem.flags of a frame line; argument lines carry 0.
typedef enum Callstackflag {
  CSF_EXACT = 0x1000000,        // found by the frame pointer or the simulation
  CSF_GUESSEDPROC = 0x2000000,  // the procedure was taken from the analysis around the address
  CSF_UNKNOWNPROC = 0x4000000,  // no procedure known: the address itself is shown
} Callstackflag;

enum { CALLSTACK_FRAMELINE = -1 };  // Callstackitem.argument of a frame line

// A line of the Call stack window, an item of gCallstack (karveth/session.h).
typedef struct Callstackitem {
  uint32_t stackaddress;  // the stack slot shown: the key
  uint32_t size;          // 1
  uint32_t flags;         // Callstackflag
  uint32_t value;         // the dword in the slot when the list was built
  int32_t argument;       // CALLSTACK_FRAMELINE, or the index of the argument (0 first)
  uint32_t procedure;     // frame line: the procedure that returns through the slot, or the address itself
  uint32_t frame;         // frame line: EBP valid inside that procedure, 0 if unknown
  uint32_t call;          // frame line: the calling command
  char text[TEXTLEN];     // argument line: the argument's description; empty on frame lines
} Callstackitem;
KARVETH_ASSERT_SIZE(Callstackitem, 288);

// Frame bits of Traceprocreturn, ORed along the path that reached the return.
typedef enum Framebit {
  FRAMEBIT_PUSHEBP = 0x1,   // PUSH EBP
  FRAMEBIT_SET = 0x2,       // MOV EBP,ESP or ENTER
  FRAMEBIT_RELEASED = 0x4,  // MOV ESP,EBP or LEAVE
  FRAMEBIT_POPEBP = 0x8,    // POP EBP or LEAVE
} Framebit;

// Follows the code from `address` to the first return it reaches. The frame bits of that path, or -1 when no return
// was reached. `returnbytes` (required) receives the return's RETN operand; `espoffset`, when given, the offset from
// ESP at the address to the slot of the return address.
KARVETH_API int Traceprocreturn(uint32_t address, int32_t* espoffset, uint32_t* returnbytes);

KARVETH_END
