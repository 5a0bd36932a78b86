// The memory breakpoint's record and its page arithmetic.
#include "engine/breakpoints/memory.h"

#include "karveth/memory.h"

Membreakpoint gMembreakpoint;

namespace {

constexpr uint32_t kGuard = 0x100;  // PAGE_GUARD
constexpr uint32_t kWritecopy = 0x08, kReadwrite = 0x04, kExecutewritecopy = 0x80, kExecutereadwrite = 0x40;

// The copy-on-write forms read as their plain writable forms.
uint32_t Plainform(uint32_t protection) {
  protection &= ~kGuard;
  if (protection & kWritecopy) protection = (protection & ~kWritecopy) | kReadwrite;
  if (protection & kExecutewritecopy) protection = (protection & ~kExecutewritecopy) | kExecutereadwrite;
  return protection;
}

}  // namespace

std::optional<Membreakpointpages> Pagesofrange(uint32_t start, uint32_t size) {
  const uint64_t end = uint64_t{start} + size;
  const uint64_t endpage = (end + MEMORY_PAGESIZE - 1) / MEMORY_PAGESIZE * MEMORY_PAGESIZE;
  if (size == 0 || endpage > 0xFFFFFFFF) return std::nullopt;
  return Membreakpointpages{start / MEMORY_PAGESIZE * MEMORY_PAGESIZE, static_cast<uint32_t>(endpage)};
}

bool Protectionchanged(uint32_t set, uint32_t found) { return Plainform(set) != Plainform(found); }

uint32_t Withguard(uint32_t protection, bool guarded) { return guarded ? protection | kGuard : protection & ~kGuard; }

Membreakpointstate Getmembreakpoint() {
  const Membreakpoint& breakpoint = gMembreakpoint;
  return {breakpoint.applied != 0, breakpoint.internal != 0, breakpoint.start,
          breakpoint.size,         breakpoint.firstpage,     breakpoint.endpage};
}

Range Appliedmembreakpointpages() {
  const Membreakpoint& breakpoint = gMembreakpoint;
  if (!breakpoint.applied || breakpoint.size == 0 || breakpoint.endpage <= breakpoint.firstpage) return {};
  return {breakpoint.firstpage, breakpoint.endpage - breakpoint.firstpage};
}

void Forgetmembreakpoint() { gMembreakpoint = {}; }

void Forgetmembreakpointprotections() {
  gMembreakpoint.applied = 0;
  gMembreakpoint.regioncount = 0;
}
