// The walk from frame to frame over a copy of a thread's stack, and the list of frames it gives.
#include "analysis/callstack/walker.h"

#include <vector>

#include "analysis/callstack/callstack.h"
#include "base/bytes.h"
#include "codec/commands/names.h"
#include "codec/known/known.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "karveth/analysis.h"
#include "karveth/callstack.h"
#include "karveth/cpu.h"
#include "karveth/dump.h"
#include "karveth/known.h"
#include "karveth/memory.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"
#include "karveth/threads.h"

uint32_t gCallstackthread;

namespace {

constexpr int kSimulations = 3;

// A copy of the stack from `base` on.
struct Stackcopy {
  const uint8_t* bytes;
  uint32_t base;
  uint32_t size;

  bool Holds(uint32_t address, uint32_t length) const {
    return address >= base && address - base <= size && size - (address - base) >= length;
  }
  uint32_t Dword(uint32_t address) const { return Load<uint32_t>(bytes + (address - base)); }
};

bool Aligned(uint32_t value) { return (value & 3) == 0; }

// A frame pointer is kept only where it can point at a saved EBP and a return address inside the copy.
uint32_t Validframepointer(uint32_t ebp, uint32_t slot, const Stackcopy& stack) {
  return ebp > slot && Aligned(ebp) && stack.Holds(ebp, 8) ? ebp : 0;
}

uint32_t Savedebpbelow(uint32_t slot, uint32_t esp, const Stackcopy& stack) {
  return slot == esp ? 0 : stack.Dword(slot - 4);
}

const Proceduredata* Procedurecontaining(uint32_t address) {
  return static_cast<const Proceduredata*>(Findsorteddata(&gProcedures, address));
}

bool Byframepointer(Stackframe& frame, const Stackcopy& stack) {
  if (frame.ebp == 0) return false;
  const Proceduredata* item = Procedurecontaining(frame.eip);
  if (!item || item->framerelease == 0 || (item->type & (PROC_RETNKNOWN | PROC_RETNUNKNOWN)) == 0) return false;
  // At the frame setup itself MOV EBP,ESP has not run and EBP still belongs to the caller.
  const uint32_t offset = frame.eip - item->start;
  if (offset <= item->framesetup || offset > item->framerelease) return false;
  const uint32_t slot = frame.ebp + 4;
  const uint32_t value = stack.Dword(slot);
  uint32_t destination = 0;
  const uint32_t call = Isretaddr(value, &destination);
  if (call == 0 || (destination != 0 && destination != item->start && Followcall(destination) != item->start))
    return false;
  frame.exact = 1;
  frame.slot = slot;
  frame.returnaddress = value;
  frame.returnbytes = item->returnbytes;
  frame.call = call;
  frame.procedure = item->start;
  frame.nextebp = stack.Dword(frame.ebp);
  return true;
}

bool Lacksframebits(int framebits) {
  switch (framebits) {
    case 0: case 6: case 8: case 9: case 10: case 11: case 14: case 15: return true;
    default: return false;
  }
}

bool Bysimulation(Stackframe& frame, const Stackcopy& stack) {
  uint32_t address = frame.eip;
  int32_t total = 0;
  for (int attempt = 0; attempt < kSimulations; ++attempt) {
    int32_t offset = 0;
    uint32_t returnbytes = 0;
    const int framebits = Traceprocreturn(address, &offset, &returnbytes);
    if (framebits < 0) return false;
    total += offset;
    uint32_t slot = 0;
    if (Lacksframebits(framebits) && total >= 0)
      slot = frame.esp + static_cast<uint32_t>(total);
    else if (framebits == (FRAMEBIT_RELEASED | FRAMEBIT_POPEBP) && frame.ebp != 0)
      slot = frame.ebp + 4;
    else
      return false;
    if (!stack.Holds(slot, 4)) return false;
    const uint32_t value = stack.Dword(slot);
    uint32_t destination = 0;
    if (const uint32_t call = Isretaddr(value, &destination)) {
      frame.exact = 1;
      frame.slot = slot;
      frame.returnaddress = value;
      frame.returnbytes = returnbytes;
      frame.call = call;
      frame.procedure = destination;
      const bool keepsebp = (framebits & FRAMEBIT_POPEBP) == 0 || framebits == 9 || framebits == 15;
      frame.nextebp = keepsebp ? frame.ebp : Savedebpbelow(slot, frame.esp, stack);
      return true;
    }
    if (framebits != 0 || !Findmemory(value)) return false;
    // The RET consumed the slot (and its operand): the next attempt starts above it.
    total += 4 + static_cast<int32_t>(returnbytes);
    address = value;
  }
  return false;
}

bool Byscan(Stackframe& frame, const Stackcopy& stack) {
  const Proceduredata* item = Procedurecontaining(frame.eip);
  for (uint32_t slot = frame.esp; stack.Holds(slot, 4); slot += 4) {
    const uint32_t value = stack.Dword(slot);
    if (value <= 0xFFFF || value >= 0xFFFF0000) continue;
    uint32_t destination = 0;
    const uint32_t call = Isretaddr(value, &destination);
    if (call == 0 || destination == 0) continue;
    if (!(item && item->start == destination) && !Isreachable(destination, frame.eip)) continue;
    frame.exact = 0;
    frame.slot = slot;
    frame.returnaddress = value;
    frame.returnbytes = 0;
    frame.call = call;
    frame.procedure = destination;
    frame.nextebp = Savedebpbelow(slot, frame.esp, stack);
    if (slot <= frame.ebp) frame.ebp = 0;
    return true;
  }
  return false;
}

void Addframe(const Stackframe& frame, const Stackcopy& stack) {
  Callstackitem line{};
  line.stackaddress = frame.slot;
  line.size = 1;
  line.flags = frame.exact ? CSF_EXACT : 0;
  line.value = stack.Dword(frame.slot);
  line.argument = CALLSTACK_FRAMELINE;
  line.procedure = frame.procedure;
  if (line.procedure == 0) {
    line.procedure = Findprocbegin(frame.eip);
    line.flags |= line.procedure != 0 ? CSF_GUESSEDPROC : CSF_UNKNOWNPROC;
    if (line.procedure == 0) line.procedure = frame.eip;
  }
  line.frame = frame.ebp;
  line.call = frame.call;
  Addsorteddata(&gCallstack, &line);

  Calldecode decode;
  Initcalldecode(&decode);
  if (Preparecalldecode(&decode, frame.call, line.procedure, frame.slot + 4, 0) != 0) return;
  for (int index = 0; index < CALLDECODE_MAXWORDS; ++index) {
    Callstackitem argument{};
    if (Decodecallargument(&decode, index, argument.text, nullptr, 1) <= 0) break;
    argument.stackaddress = frame.slot + 4 * (index + 1);
    if (!stack.Holds(argument.stackaddress, 4)) break;
    if (!gShowargsincallstack) continue;
    argument.size = 1;
    argument.value = stack.Dword(argument.stackaddress);
    argument.argument = index;
    Addsorteddata(&gCallstack, &argument);
  }
}

}  // namespace

int Walkstackframe(Stackframe* frame, const uint8_t* copy, uint32_t base, uint32_t size) {
  if (!frame || !copy || !Aligned(base) || size == 0) return -1;
  const Stackcopy stack{copy, base, size};
  if (frame->esp < base || !Aligned(frame->esp) || uint64_t{frame->esp} + 4 >= uint64_t{base} + size) return -1;
  if (frame->ebp < frame->esp || !Aligned(frame->ebp) || !stack.Holds(frame->ebp, 8)) frame->ebp = 0;
  const bool found = Byframepointer(*frame, stack) || Bysimulation(*frame, stack) || Byscan(*frame, stack);
  if (!found) return 1;
  frame->nextebp = Validframepointer(frame->nextebp, frame->slot, stack);
  return 0;
}

void Listcallstack(uint32_t threadid) {
  Deletesorteddatarange(&gCallstack, 0, 0xFFFFFFFF);
  gCallstackthread = threadid;
  const Thread* thread = Findthread(threadid);
  if (!thread || !thread->registersvalid) return;
  const Registers& registers = thread->registers;
  const uint32_t esp = registers.general[REG_ESP];
  if (!Aligned(esp)) return;
  const Memoryblock* block = Findmemory(esp);
  if (!block) return;
  const uint32_t size = block->base + block->size - esp;
  std::vector<uint8_t> copy(size);
  if (size == 0 || Readmemory(copy.data(), esp, size, MEMMODE_USER | MEMMODE_SILENT) != size) return;
  const Stackcopy stack{copy.data(), esp, size};
  Stackframe frame{};
  frame.eip = registers.eip;
  frame.esp = esp;
  frame.ebp = registers.general[REG_EBP];
  while (Walkstackframe(&frame, copy.data(), esp, size) == 0) {
    Addframe(frame, stack);
    frame.eip = frame.returnaddress;
    frame.esp = frame.slot + frame.returnbytes + 4;
    frame.ebp = frame.nextebp;
    frame.exact = 0;
    frame.procedure = frame.call = 0;
  }
}
