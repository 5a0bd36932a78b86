// Reading and writing the registers of every thread of the debuggee around each stop.
#include <cstring>
#include <map>
#include <utility>

#include "engine/registers/context.h"
#include "engine/registers/debugregisters.h"
#include "engine/registers/registers.h"
#include "engine/session/runstate.h"
#include "engine/session/session.h"
#include "engine/startup/startup.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/session.h"
#include "karveth/threads.h"

extern int gEnablelasterror;  // the options "Enable last error" and "Decode SSE registers"
extern int gDecodesse;

namespace {

static_assert(sizeof(CONTEXT) == CONTEXT_SIZE);
static_assert(offsetof(CONTEXT, Eip) == CONTEXT_EIP && offsetof(CONTEXT, SegFs) == CONTEXT_FS);
static_assert(offsetof(CONTEXT, FloatSave.RegisterArea) == CONTEXT_FPUREGISTERS);
static_assert(offsetof(CONTEXT, ExtendedRegisters) == CONTEXT_EXTENDED);

constexpr int kFs = 4;  // the place of FS among the segment registers
constexpr uint32_t kLasterrornt = 0x34;
constexpr uint32_t k9xlasterror = 0x60;
constexpr uint32_t kUnknownlasterror = 0xFFFFFFFF;
constexpr uint32_t kSsefeature = 1u << 25;

// Descriptors hardly ever change during a session, and each query is a call into the system.
std::map<std::pair<uint32_t, uint32_t>, Segmentdescriptor> gDescriptors;

Contextbytes Bytes(CONTEXT& context) { return Contextbytes(reinterpret_cast<uint8_t*>(&context), CONTEXT_SIZE); }

template <typename Action>
void Eachthread(Action action) {
  auto* threads = static_cast<Thread*>(gThreads.items);
  for (int i = 0; threads && i < gThreads.count; ++i) action(threads[i]);
}

Segmentdescriptor Describe(const Thread& thread, uint32_t selector) {
  const auto key = std::make_pair(thread.threadid, selector);
  if (const auto known = gDescriptors.find(key); known != gDescriptors.end()) return known->second;
  LDT_ENTRY entry;
  Segmentdescriptor descriptor;  // base 0, limit 0, 32-bit when the system cannot say
  if (GetThreadSelectorEntry(thread.handle, selector, &entry))
    descriptor = Decodedescriptor(std::span<const uint8_t, 8>(reinterpret_cast<const uint8_t*>(&entry), 8));
  gDescriptors[key] = descriptor;
  return descriptor;
}

uint32_t Lasterror(const Thread& thread) {
  const Range field = Lasterrorfield(thread);
  uint32_t value = 0;
  if (field.empty() || Readmemory(&value, field.base, field.size, MEMMODE_USER | MEMMODE_SILENT) != field.size)
    return kUnknownlasterror;
  return value;
}

bool Ssewanted() { return gDecodesse && (gCpufeatures & kSsefeature) && gThreads.items; }

}  // namespace

void Forgetdescriptors() { gDescriptors.clear(); }

Range Lasterrorfield(const Thread& thread) {
  const uint32_t offset = gPlatform == PLATFORM_NT ? kLasterrornt : gPlatform == PLATFORM_WIN9X ? k9xlasterror : 0;
  if (!gEnablelasterror || offset == 0 || thread.datablock == 0) return {};
  return {thread.datablock + offset, sizeof(uint32_t)};
}

Registers* Readallregisters(uint32_t threadid) {
  Registers* wanted = nullptr;
  Eachthread([&](Thread& thread) {
    Registers& registers = thread.registers;
    registers.changed = registers.userchanged = 0;
    registers.stepflags = 0;
    thread.context.ContextFlags = CONTEXTFLAGS_FULL;
    if (!GetThreadContext(thread.handle, &thread.context)) {
      thread.registersvalid = 0;
      return;
    }
    Decodecontext(Bytes(thread.context), registers);
    for (int i = 0; i < REGISTERS_SEGMENTS; ++i) {
      const Segmentdescriptor descriptor = Describe(thread, registers.selectors[i]);
      registers.segmentbases[i] = descriptor.base;
      registers.segmentlimits[i] = descriptor.limit;
      registers.segment32[i] = descriptor.big;
    }
    // The system may report one base for FS in all threads; each thread's FS holds its own data block.
    if (thread.datablock) registers.segmentbases[kFs] = thread.datablock;
    registers.threadid = thread.threadid;
    registers.lasterror = Lasterror(thread);
    registers.ssevalid = registers.ssemodified = 0;
    thread.registersvalid = 1;
    if (!thread.previousvalid) {
      thread.previous = registers;
      thread.previousvalid = 1;
    }
    if (thread.threadid == threadid) wanted = &registers;
  });
  return wanted;
}

int Writeallregisters(int saveprevious) {
  bool failed = false;
  uint32_t addresses[HARDBP_SLOTS] = {};
  uint32_t dr7 = 0;
  if (gHardbpsupported) {
    for (int j = 0; j < HARDBP_SLOTS; ++j) {
      Hardbpslot& slot = gHardbp[j];
      if (slot.kind == HARDBPTYPE_EXEC || slot.kind >= HARDBPTYPE_STEP) slot.size = 1;
      addresses[j] = slot.kind == HARDBPTYPE_FREE ? 0 : slot.address;
    }
    dr7 = Debugcontrol(gHardbp, gBypass & BYPASS_HARDWARE);
  }
  const auto debugregistersdiffer = [&](const CONTEXT& context) {
    return context.Dr7 != dr7 || context.Dr0 != addresses[0] || context.Dr1 != addresses[1] ||
           context.Dr2 != addresses[2] || context.Dr3 != addresses[3];
  };
  Eachthread([&](Thread& thread) {
    Registers& registers = thread.registers;
    if (thread.registersvalid && saveprevious) {
      thread.previous = registers;
      thread.previousvalid = 1;
    }
    CONTEXT& context = thread.context;
    const bool steps = registers.stepflags & STEPFLAG_TRAP;
    if (thread.registersvalid && (registers.changed || steps)) {
      // A step starts with the breakpoint conditions of DR6 cleared.
      if (steps) registers.dr6 &= ~0xFu;
      if (registers.changed) {
        Encodecontext(registers, Bytes(context));
      } else {
        Encodetrap(registers, Bytes(context));
      }
      if (gHardbpsupported) {
        context.ContextFlags |= CONTEXT_DEBUG_REGISTERS;
        Encodedebugregisters(addresses, dr7, Bytes(context));
      }
      if (!SetThreadContext(thread.handle, &context)) {
        failed = true;
      } else {
        // Written: an event that reads no registers (a thread's exit) must not have them written again, since the
        // thread has run on from them.
        registers.changed = 0;
        registers.stepflags = 0;
      }
      return;
    }
    // The slots apply to every thread, also to one that neither changed nor steps and to one that is new.
    if (!gHardbpsupported) return;
    CONTEXT debug;
    debug.ContextFlags = CONTEXTFLAGS_DEBUG;
    if (thread.registersvalid) {
      std::memcpy(&debug.Dr0, &context.Dr0, 6 * sizeof(DWORD));
    } else if (!GetThreadContext(thread.handle, &debug)) {
      return;
    }
    if (!debugregistersdiffer(debug)) return;
    debug.ContextFlags = CONTEXTFLAGS_DEBUG;
    Encodedebugregisters(addresses, dr7, Bytes(debug));
    if (!SetThreadContext(thread.handle, &debug)) failed = true;
    std::memcpy(&context.Dr0, &debug.Dr0, 6 * sizeof(DWORD));
  });
  if (!failed) return 0;
  Message(0, "Unable to write back modified registers");
  Error("Unable to write back modified registers");
  return -1;
}

// The XMM registers live in the context's processor image, which the system reads and writes with the rest.
int Readsseregisters() {
  if (!Ssewanted()) return -1;
  int result = 0;
  Eachthread([&](Thread& thread) {
    CONTEXT context;
    context.ContextFlags = CONTEXTFLAGS_EXTENDED;
    if (!GetThreadContext(thread.handle, &context)) {
      result = -1;
      return;
    }
    Decodesse(Bytes(context), thread.registers);
    thread.registers.ssevalid = 1;
    thread.registers.ssemodified = 0;
  });
  return result;
}

int Writesseregisters() {
  if (!Ssewanted()) return -1;
  int result = 0;
  Eachthread([&](Thread& thread) {
    Registers& registers = thread.registers;
    if (!thread.registersvalid || !registers.ssevalid || !registers.ssemodified) return;
    registers.ssemodified = 0;
    CONTEXT context;
    context.ContextFlags = CONTEXTFLAGS_EXTENDED;
    if (!GetThreadContext(thread.handle, &context)) {
      result = -1;
      return;
    }
    Encodesse(registers, Bytes(context));
    context.ContextFlags = CONTEXTFLAGS_EXTENDED;
    if (!SetThreadContext(thread.handle, &context)) result = -1;
  });
  return result;
}
