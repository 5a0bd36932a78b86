// How run control steps one command: where the step stops and by which means, judged from the disassembled command
// alone. The caller then plants the stop or arms the trap flag.
#pragma once

#include <cstdint>
#include <span>

#include "karveth/disasm.h"  // Commandclass

// How a step reaches the command after the current one.
enum Stepkind : int {
  STEPKIND_UNKNOWN = -1,
  STEPKIND_TRAP = 0,      // the trap flag
  STEPKIND_TEMPSTOP = 1,  // a temporary breakpoint after the command
  STEPKIND_SKIPSTOP = 2,  // a skip stop after the command: PUSHF and POPF, whose flags must not carry the trap
};

struct Stepcommand {
  uint32_t address;      // the command's address
  uint32_t length;       // 0 when unreadable
  uint32_t commandclass; // Commandclass, the high nibble of the command type
  uint8_t opcode;        // the first byte after the prefixes
  uint8_t firstbyte;
  int error;             // the disassembler's error, 0 none
  bool stepover;         // the step mode is step over
  bool passexception;
  bool traceoverstrings; // "Trace over string commands" while animating or tracing into
  bool iretframeknown;   // IRET: the 8 bytes at ESP were read and their CS matches
  uint32_t iretreturn;   // IRET: the return EIP on the stack
  bool rare;             // a rare command or form (interrupts, system entries among them)
  bool memoryoperand;    // an operand in memory, explicit or implied (string commands)
};

struct Stepplan {
  int kind;             // Stepkind
  uint32_t next;        // the address after the command, 0 when not known
  uint32_t runto;       // where the step expects to stop, 0 none
  bool becomesstepover; // a string command traced over turns the step into a step over
};

// What the planning knows of the command that the disassembler decoded from `bytes` at `address` (in the mode of
// types and operands), `length` its length.
Stepcommand Describestepcommand(uint32_t address, std::span<const uint8_t> bytes, uint32_t length,
                                const Disasmresult& result);

// The plan of one step. Its stop starts as a temporary one for step over and as the trap otherwise.
Stepplan Planstep(const Stepcommand& command);

// Whether stepping the command alone, by the trap flag, leaves memory as it was: it has no operand in memory and is
// an ordinary command that neither touches the stack nor enters the system, nor holds the trap off for the command
// after it.
bool Stepchangesnomemory(const Stepcommand& command);

// The continue status of an owed event: not handled (the exception goes to the program) when it is an exception
// and either it is to be passed, or the user may pass it and does. Internal resumes always continue.
uint32_t Continuestatus(int pending, bool isexception, bool passexception, bool internal);

enum : uint32_t {
  CONTINUE_HANDLED = 0x10002,     // DBG_CONTINUE
  CONTINUE_NOTHANDLED = 0x80010001,
};
