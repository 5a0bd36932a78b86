#include "engine/runcontrol/stepping.h"

#include <algorithm>

#include "codec/walk/codebytes.h"
#include "engine/session/runstate.h"

namespace {

// Errors of the disassembler that a passed exception may step over: the command is known but odd.
constexpr int kFirstpassableerror = 3;
constexpr int kLastpassableerror = 5;

bool Steppable(const Stepcommand& command) {
  if (command.error == 0) return true;
  return command.passexception && command.error >= kFirstpassableerror && command.error <= kLastpassableerror;
}

// MOV Sreg,r/m16: a load of SS holds the trap over the next command as well.
constexpr uint8_t kMovtosegment = 0x8E;

}  // namespace

Stepplan Planstep(const Stepcommand& command) {
  const uint32_t e = command.address;
  const uint32_t after = e + command.length;
  Stepplan plan{command.stepover ? STEPKIND_TEMPSTOP : STEPKIND_TRAP, 0, 0, false};
  if (command.length == 0 || !Steppable(command)) return {STEPKIND_UNKNOWN, 0, 0, false};
  if (command.opcode == kPushf || command.opcode == kPopf) return {STEPKIND_SKIPSTOP, after, after, false};
  switch (command.commandclass & CMDCLASS_MASK) {
    case CMDCLASS_REPSTRING:
      if (command.stepover || command.traceoverstrings) return {STEPKIND_TEMPSTOP, after, after, !command.stepover};
      plan.next = after;
      plan.runto = e;
      return plan;
    case CMDCLASS_PLAIN:
    case CMDCLASS_PUSH:
    case CMDCLASS_POP:
    case CMDCLASS_MMX:
    case CMDCLASS_FPU:
    case CMDCLASS_SSE:
    case CMDCLASS_3DNOW: return {STEPKIND_TRAP, after, after, false};
    case CMDCLASS_JMP:
    case CMDCLASS_JCC:
    case CMDCLASS_RET: return {STEPKIND_TRAP, 0, e, false};
    case CMDCLASS_CALL:
      plan.next = after;
      plan.runto = e;
      return plan;
    case CMDCLASS_POPFLAGS: return {STEPKIND_TEMPSTOP, after, after, false};
    default: break;
  }
  if (command.firstbyte == kIret && command.iretframeknown)
    return {STEPKIND_TEMPSTOP, command.iretreturn, command.iretreturn, false};
  return {STEPKIND_UNKNOWN, 0, 0, false};
}

Stepcommand Describestepcommand(uint32_t address, std::span<const uint8_t> bytes, uint32_t length,
                                const Disasmresult& result) {
  Stepcommand command{address, 0, CMDCLASS_BAD};
  if (bytes.empty()) return command;
  command.length = length;
  command.commandclass = static_cast<uint32_t>(result.commandtype) & CMDCLASS_MASK;
  command.firstbyte = bytes[0];
  command.opcode = bytes[std::min<size_t>(static_cast<size_t>(result.prefixcount), bytes.size() - 1)];
  command.error = result.error;
  command.rare = (static_cast<uint32_t>(result.commandtype) & CMDTYPE_RARE) != 0;
  command.memoryoperand = result.memorytype != 0;
  return command;
}

bool Stepchangesnomemory(const Stepcommand& command) {
  if (command.length == 0 || command.error != 0 || command.rare || command.memoryoperand) return false;
  // ENTER builds its frame on the stack without an operand in memory.
  if (command.opcode == kEnter || command.opcode == kMovtosegment) return false;
  switch (command.commandclass & CMDCLASS_MASK) {
    case CMDCLASS_PLAIN:
    case CMDCLASS_JMP:
    case CMDCLASS_JCC: return true;
    default: return false;
  }
}

uint32_t Continuestatus(int pending, bool isexception, bool passexception, bool internal) {
  if (internal || !isexception) return CONTINUE_HANDLED;
  if (pending == PENDING_PASS || (pending == PENDING_EXCEPTION && passexception)) return CONTINUE_NOTHANDLED;
  return CONTINUE_HANDLED;
}
