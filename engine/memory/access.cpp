// Reading and writing the debuggee's memory: the only calls of ReadProcessMemory and WriteProcessMemory.
#include <cstring>
#include <optional>
#include <utility>

#include "base/range.h"
#include "engine/breakpoints/breakpoints.h"
#include "engine/breakpoints/int3.h"
#include "engine/breakpoints/memory.h"
#include "engine/memory/memory.h"
#include "engine/memory/protection.h"
#include "engine/memory/readcache.h"
#include "engine/memory/threadfreeze.h"
#include "engine/session/session.h"
#include "engine/startup/startup.h"
#include "karveth/breakpoints.h"
#include "karveth/dump.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/session.h"
#include "karveth/table.h"

namespace {

constexpr uint32_t k9xlowestreadable = 0x10000;

Lentcopy gLentcopy;
Smallreadcache gSmallreads;
Commandcache gCommand;
Stillwindow gStill;

// The code that the next resume's step cannot change, asked for by run control, then carried to the step's event.
struct Carriedcode {
  uint32_t threadid = 0;  // 0 none
  Range code;
  Range image;
  Range lasterror;
};
Carriedcode gCarryasked;
uint32_t gCarriedthread;

// The memory breakpoint would make the range fail; it is lifted, and run control applies it again at the resume.
void Liftmembreakpointover(Range range) {
  if (Appliedmembreakpointpages().overlaps(range)) Disablemembreakpoint();
}

bool Rawread(void* buffer, Range range) {
  SIZE_T done = 0;
  return ReadProcessMemory(gProcesshandle, reinterpret_cast<const void*>(static_cast<uintptr_t>(range.base)), buffer,
                           range.size, &done) &&
         done == range.size;
}

bool Rawwrite(const void* buffer, Range range) {
  SIZE_T done = 0;
  return WriteProcessMemory(gProcesshandle, reinterpret_cast<void*>(static_cast<uintptr_t>(range.base)), buffer,
                            range.size, &done) &&
         done == range.size;
}

enum class Stillread { served, missed, failed };

// While the debuggee stands at an event, a short read is answered from the still window, or read widened into it.
Stillread Readstill(void* buffer, Range range) {
  if (!gStill.enabled() || range.size > Stillwindow::kSize) return Stillread::missed;
  if (gStill.serve(buffer, range)) return Stillread::served;
  const Range wide = Stillwindow::widened(range);
  uint8_t bytes[Stillwindow::kSize];
  if (!Rawread(bytes, wide)) return wide.size > range.size ? Stillread::missed : Stillread::failed;
  gStill.remember(wide.base, {bytes, wide.size});
  std::memcpy(buffer, bytes, range.size);
  return Stillread::served;
}

// The first and the last address, as the messages name a range.
uint32_t Lastaddress(uint32_t address, uint32_t size) { return static_cast<uint32_t>(uint64_t{address} + size - 1); }

}  // namespace

bool Createsmallreadcache() { return gSmallreads.create(); }
void Freesmallreadcache() { gSmallreads.destroy(); }

void Beginstillwindow(uint32_t exceptionthread) {
  if (gCarriedthread == 0 || exceptionthread != gCarriedthread) gStill.clear();
  gCarriedthread = 0;
  gStill.enable();
}

void Endstillwindow() {
  const Carriedcode carry = std::exchange(gCarryasked, {});
  gCarriedthread = carry.threadid;
  if (carry.threadid)
    gStill.disablekeeping(carry.code, carry.image, carry.lasterror);
  else
    gStill.disable();
}

bool Stillwindowheld() { return gStill.enabled(); }

void Carryoverstep(uint32_t threadid, Range code, Range image, Range lasterror) {
  gCarryasked = {threadid, code, image, lasterror};
}

uint32_t Readmemory(void* buffer, uint32_t address, uint32_t size, uint32_t mode) {
  if (buffer == nullptr || address == 0 || size == 0) return 0;
  if (gPlatform == PLATFORM_WIN9X && address < k9xlowestreadable) return 0;
  const bool user = mode & MEMMODE_USER;
  const std::optional<Range> range = Memoryrange(address, size);
  if (range) {
    if (user && gLentcopy.serve(buffer, *range)) return size;
    if (user && gSmallreads.serve(buffer, address, size)) return size;
    if (gRunstatus != RUNSTATUS_RUNNING) Liftmembreakpointover(*range);
  }
  bool done = false;
  if (range) {
    const Stillread still = Readstill(buffer, *range);
    done = still == Stillread::served || (still == Stillread::missed && Rawread(buffer, *range));
  }
  if (!done && range && GetLastError() == ERROR_PROCESS_ABORTED) return 0;
  if (!done && range) {
    const Frozenthreads frozen;
    const Liftedprotection readable(address, size, PAGE_READONLY);
    done = Rawread(buffer, *range);
  }
  if (!done) {
    if (!(mode & MEMMODE_SILENT))
      Error("Unable to read memory of debugged process (%08X..%08X).", address, Lastaddress(address, size));
    return 0;
  }
  if (user) {
    Maskbreakpoints(static_cast<uint8_t*>(buffer), address, size);
    if (gLentcopy.lent() && size <= MEMORY_COMMANDSIZE) gSmallreads.add(address, {static_cast<uint8_t*>(buffer), size});
  }
  return size;
}

uint32_t Writememory(const void* buffer, uint32_t address, uint32_t size, uint32_t mode) {
  if (buffer == nullptr || size == 0) return 0;
  const bool silent = mode & MEMMODE_SILENT;
  const std::optional<Range> range = Memoryrange(address, size);
  if (range && Crossespage(*range)) {
    const Memoryblock* block = Findmemory(address);
    if (block && Range{block->base, block->size}.end() < range->end()) {
      if (!silent)
        Error("Unable to write over the end of recognized memory block (%08X..%08X).", address,
              Lastaddress(address, size));
      return 0;
    }
  }
  gSmallreads.clear();
  bool done = false;
  if (range) {
    const Frozenthreads frozen;
    const bool applied = !Appliedmembreakpointpages().empty();
    const bool overlapped = Appliedmembreakpointpages().overlaps(*range);
    if (overlapped) Disablemembreakpoint();
    if (mode & MEMMODE_USER) Deletebreakpoints(address, static_cast<uint32_t>(range->end()), 1);
    // The user's own edit of a traced command is no corruption of the trace point.
    if (mode & MEMMODE_INVALIDATE) Modifyhittrace(address, static_cast<uint32_t>(range->end()), HITTRACE_REMOVE);
    done = Rawwrite(buffer, *range);
    if (!done) {
      const Liftedprotection writable(address, size, PAGE_READWRITE);
      done = Rawwrite(buffer, *range);
    }
    // A failed write may have changed part of the range.
    if (done) gStill.written(address, {static_cast<const uint8_t*>(buffer), size});
    else gStill.clear();
    if (gRunstatus == RUNSTATUS_RUNNING && applied && overlapped) Activatemembreakpoint();
  }
  const LPARAM end = static_cast<LPARAM>(range ? range->end() : address);
  if (!done) {
    if (!silent)
      Error("Unable to write to memory of debugged process (%08X..%08X).", address, Lastaddress(address, size));
    Broadcast(TWM_MEMCHANGED, address, end);
    return 0;
  }
  if (mode & MEMMODE_INVALIDATE) {
    uint32_t left = 0;
    if (uint8_t* analysis = Finddecode(address, &left)) {
      std::memset(analysis, 0, std::min(size, left));
      Broadcast(TWM_REDRAW, address, end);
    }
  }
  if (mode & MEMMODE_USER) {
    gCommand.clear();
    Broadcast(TWM_MEMCHANGED, address, end);
  }
  return size;
}

uint32_t Readcommand(uint32_t address, void* buffer) {
  if (address == 0) {
    gCommand.clear();
    return 0;
  }
  if (buffer == nullptr) return 0;
  if (address != gCommand.address || gCommand.length == 0) {
    gCommand.clear();
    for (const uint32_t length : Commandreadlengths(address)) {
      if (length == 0) break;
      if (Readmemory(gCommand.bytes, address, length, MEMMODE_USER | MEMMODE_SILENT) == length) {
        gCommand.address = address;
        gCommand.length = length;
        break;
      }
    }
    if (gCommand.length == 0) return 0;
  }
  std::memcpy(buffer, gCommand.bytes, gCommand.length);
  return gCommand.length;
}

void Havecopyofmemory(const void* copy, uint32_t base, uint32_t size) {
  gLentcopy.lend(copy, base, size);
  gSmallreads.clear();
}
