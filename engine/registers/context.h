// Moving register state between a thread's CONTEXT, as the 32-bit x86 system lays it out, and the decoded Registers
// record. The CONTEXT is handled as its bytes, so that the decoding is the same in every build.
#pragma once

#include <cstdint>
#include <span>

#include "karveth/threads.h"

// Offsets in the 32-bit CONTEXT.
enum Contextoffset : uint32_t {
  CONTEXT_FLAGS = 0,
  CONTEXT_DR0 = 4,  // DR0 .. DR3, then DR6 and DR7
  CONTEXT_DR6 = 20,
  CONTEXT_DR7 = 24,
  CONTEXT_FPUCONTROL = 28,
  CONTEXT_FPUSTATUS = 32,
  CONTEXT_FPUTAGS = 36,
  CONTEXT_FPUREGISTERS = 56,  // ST(0) .. ST(7), 10 bytes each
  CONTEXT_GS = 140,
  CONTEXT_FS = 144,
  CONTEXT_ES = 148,
  CONTEXT_DS = 152,
  CONTEXT_EDI = 156,
  CONTEXT_ESI = 160,
  CONTEXT_EBX = 164,
  CONTEXT_EDX = 168,
  CONTEXT_ECX = 172,
  CONTEXT_EAX = 176,
  CONTEXT_EBP = 180,
  CONTEXT_EIP = 184,
  CONTEXT_CS = 188,
  CONTEXT_EFLAGS = 192,
  CONTEXT_ESP = 196,
  CONTEXT_SS = 200,
  CONTEXT_EXTENDED = 204,  // the processor's FXSAVE image
  CONTEXT_SIZE = 716,
  // Offsets in the FXSAVE image.
  FXSAVE_MXCSR = 24,
  FXSAVE_XMM = 160,
};

// What a read or write of a context covers.
enum Contextflag : uint32_t {
  CONTEXTFLAGS_FULL = 0x1001F,      // control, integer, segments, floating point and debug registers
  CONTEXTFLAGS_TRAP = 0x10011,      // control and debug registers
  CONTEXTFLAGS_DEBUG = 0x10010,     // debug registers only
  CONTEXTFLAGS_EXTENDED = 0x10020,  // the FXSAVE image
};

using Contextbytes = std::span<uint8_t, CONTEXT_SIZE>;
using Constcontextbytes = std::span<const uint8_t, CONTEXT_SIZE>;

// Decodes general, FPU, segment and debug registers. Bases, limits, the last error and the SSE registers are left
// to the caller; the record's change and step flags are cleared.
void Decodecontext(Constcontextbytes context, Registers& registers);
// Puts back what a full write carries: general registers, EIP and EFLAGS, the FPU with its tags by physical
// register, the selectors and DR6. The trap flag goes in when the record steps.
void Encodecontext(const Registers& registers, Contextbytes context);
// What a trap-only write carries: EIP from the record and the trap flag on the EFLAGS that the context holds.
void Encodetrap(const Registers& registers, Contextbytes context);
// The debug address registers and DR7.
void Encodedebugregisters(std::span<const uint32_t, 4> addresses, uint32_t dr7, Contextbytes context);

// XMM0..XMM7 and MXCSR from and to the FXSAVE image of a context.
void Decodesse(Constcontextbytes context, Registers& registers);
void Encodesse(const Registers& registers, Contextbytes context);

// A segment as its descriptor describes it.
struct Segmentdescriptor {
  uint32_t base = 0;
  uint32_t limit = 0;
  bool big = true;
};
// Decodes the eight bytes of a descriptor table entry: the base, the limit scaled by the granularity bit, and the
// default-size bit.
Segmentdescriptor Decodedescriptor(std::span<const uint8_t, 8> entry);

// Forgets the segment descriptors learnt from the system, at the start of a session.
void Forgetdescriptors();
