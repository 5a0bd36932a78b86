#include "engine/registers/context.h"

#include <cstring>

#include "base/bytes.h"

namespace {

constexpr uint32_t kFloatsize = 10;
constexpr uint32_t kGeneral[REGISTERS_GENERAL] = {CONTEXT_EAX, CONTEXT_ECX, CONTEXT_EDX, CONTEXT_EBX,
                                                  CONTEXT_ESP, CONTEXT_EBP, CONTEXT_ESI, CONTEXT_EDI};
constexpr uint32_t kSegments[REGISTERS_SEGMENTS] = {CONTEXT_ES, CONTEXT_CS, CONTEXT_SS,
                                                    CONTEXT_DS, CONTEXT_FS, CONTEXT_GS};
constexpr uint32_t kFputopshift = 11;
constexpr uint32_t kGranularity = 0x80;
constexpr uint32_t kDefaultsize = 0x40;

uint32_t Get(Constcontextbytes context, uint32_t offset) { return Load<uint32_t>(context.data() + offset); }
void Put(Contextbytes context, uint32_t offset, uint32_t value) { Store<uint32_t>(context.data() + offset, value); }

// The context holds the FPU registers by stack position, the record by physical number.
uint32_t Stackslot(int physical, int top) { return CONTEXT_FPUREGISTERS + ((physical - top) & 7) * kFloatsize; }

}  // namespace

void Decodecontext(Constcontextbytes context, Registers& registers) {
  registers.changed = 0;
  registers.userchanged = 0;
  registers.stepflags = 0;
  for (int i = 0; i < REGISTERS_GENERAL; ++i) registers.general[i] = Get(context, kGeneral[i]);
  registers.eip = Get(context, CONTEXT_EIP);
  registers.eflags = Get(context, CONTEXT_EFLAGS);
  registers.fpustatus = Get(context, CONTEXT_FPUSTATUS);
  registers.fpucontrol = Get(context, CONTEXT_FPUCONTROL);
  registers.fputop = static_cast<int32_t>((registers.fpustatus >> kFputopshift) & 7);
  const uint32_t tags = Get(context, CONTEXT_FPUTAGS);
  for (int i = 0; i < REGISTERS_FPU; ++i) {
    std::memcpy(registers.fpu[i].bytes, context.data() + Stackslot(i, registers.fputop), kFloatsize);
    registers.fputags[i] = static_cast<uint8_t>((tags >> (2 * i)) & FPUTAG_MASK);
  }
  for (int i = 0; i < REGISTERS_SEGMENTS; ++i) registers.selectors[i] = Get(context, kSegments[i]) & SELECTOR_MASK;
  for (int i = 0; i < REGISTERS_DEBUG; ++i) registers.dr[i] = Get(context, CONTEXT_DR0 + 4 * i);
  registers.dr6 = Get(context, CONTEXT_DR6);
  registers.dr7 = Get(context, CONTEXT_DR7);
}

void Encodecontext(const Registers& registers, Contextbytes context) {
  Put(context, CONTEXT_FLAGS, CONTEXTFLAGS_FULL);
  for (int i = 0; i < REGISTERS_GENERAL; ++i) Put(context, kGeneral[i], registers.general[i]);
  Put(context, CONTEXT_EIP, registers.eip);
  Put(context, CONTEXT_EFLAGS, registers.eflags | (registers.stepflags & STEPFLAG_TRAP ? EFLAGS_TRAP : 0));
  uint32_t tags = Get(context, CONTEXT_FPUTAGS) & 0xFFFF0000;
  for (int i = 0; i < REGISTERS_FPU; ++i) {
    tags |= static_cast<uint32_t>(registers.fputags[i] & FPUTAG_MASK) << (2 * i);
    std::memcpy(context.data() + Stackslot(i, registers.fputop), registers.fpu[i].bytes, kFloatsize);
  }
  Put(context, CONTEXT_FPUTAGS, tags);
  Put(context, CONTEXT_FPUSTATUS, registers.fpustatus);
  Put(context, CONTEXT_FPUCONTROL, registers.fpucontrol);
  for (int i = 0; i < REGISTERS_SEGMENTS; ++i) Put(context, kSegments[i], registers.selectors[i]);
  Put(context, CONTEXT_DR6, registers.dr6);
}

void Encodetrap(const Registers& registers, Contextbytes context) {
  Put(context, CONTEXT_FLAGS, CONTEXTFLAGS_TRAP);
  Put(context, CONTEXT_EIP, registers.eip);
  Put(context, CONTEXT_EFLAGS, Get(context, CONTEXT_EFLAGS) | EFLAGS_TRAP);
}

void Encodedebugregisters(std::span<const uint32_t, 4> addresses, uint32_t dr7, Contextbytes context) {
  for (int i = 0; i < REGISTERS_DEBUG; ++i) Put(context, CONTEXT_DR0 + 4 * i, addresses[i]);
  Put(context, CONTEXT_DR7, dr7);
}

void Decodesse(Constcontextbytes context, Registers& registers) {
  std::memcpy(registers.xmm, context.data() + CONTEXT_EXTENDED + FXSAVE_XMM, sizeof registers.xmm);
  registers.mxcsr = Get(context, CONTEXT_EXTENDED + FXSAVE_MXCSR);
}

void Encodesse(const Registers& registers, Contextbytes context) {
  std::memcpy(context.data() + CONTEXT_EXTENDED + FXSAVE_XMM, registers.xmm, sizeof registers.xmm);
  Put(context, CONTEXT_EXTENDED + FXSAVE_MXCSR, registers.mxcsr);
}

Segmentdescriptor Decodedescriptor(std::span<const uint8_t, 8> entry) {
  const uint32_t flags = entry[6];
  Segmentdescriptor descriptor;
  descriptor.base = uint32_t{entry[7]} << 24 | uint32_t{entry[4]} << 16 | Load<uint16_t>(entry.data() + 2);
  descriptor.limit = Load<uint16_t>(entry.data()) | (flags & 0x0F) << 16;
  if (flags & kGranularity) descriptor.limit = (descriptor.limit << 12) + 0xFFF;
  descriptor.big = flags & kDefaultsize;
  return descriptor;
}
