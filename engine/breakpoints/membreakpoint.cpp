// The memory breakpoint's protections: applied region by region while the debuggee runs, restored whenever the
// debugger itself touches the pages or stops.
#include <algorithm>
#include <string>

#include "engine/breakpoints/breakpoints.h"
#include "engine/breakpoints/memory.h"
#include "engine/mainloop/events.h"
#include "engine/session/session.h"
#include "engine/startup/startup.h"
#include "karveth/frame.h"
#include "karveth/log.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/session.h"

namespace {

constexpr uint32_t k9xsystemarea = 0x80000000;

bool Haveprocess() { return gProcesshandle != nullptr && gProcesshandle != PROCESS_PLACEHOLDER; }
bool Havesystemfunctions() { return gVirtualqueryex != nullptr && gVirtualprotectex != nullptr; }

void* Pointer(uint32_t address) { return reinterpret_cast<void*>(static_cast<uintptr_t>(address)); }

bool Guardedat(uint32_t address) {
  const Memoryblock* block = Findmemory(address);
  return block && (block->type & MEMBLOCKTYPE_GUARDED);
}

bool Askdanger(const char* title, const char* text) {
  return MessageBoxA(gMainwindow, text, title, MB_YESNO | MB_ICONERROR | MB_TASKMODAL) == IDYES;
}

void Notice(const char* title, const std::string& text) {
  MessageBoxA(gMainwindow, text.c_str(), title, MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

std::string Rangetext(uint32_t address, uint32_t size) {
  char text[TEXTLEN];
  Decoderange(address, size, text);
  return text;
}

// The checks of the 9x platform, where a memory breakpoint in the wrong place can bring the system down.
bool Allowedon9x(uint32_t address) {
  if (gPlatform != PLATFORM_WIN9X || gMembreakpoint.internal) return true;
  if (address >= k9xsystemarea)
    return Askdanger("Memory breakpoint in system area",
                     "You are going to set memory breakpoint in system area. This breakpoint may freeze Windows or "
                     "cause system crash. Do you really want to set this breakpoint?");
  const Memoryblock* block = Findmemory(address);
  if (block && (block->type & MEMBLOCKTYPE_RESOURCE))
    return Askdanger("Memory breakpoint on resource",
                     "You are going to set memory breakpoint on resource. This breakpoint, when hit within system "
                     "DLL, may freeze Windows or cause system crash. Do you really want to set this breakpoint?");
  if (block && (block->type & MEMBLOCKTYPE_STACK)) {
    Notice("Memory breakpoint on stack",
           "You are going to set memory breakpoint on stack. This doesn't work on Win95-based operating systems.");
    return false;
  }
  return true;
}

// The length of the region at `address` that one protection covers, up to the end page and, while a self-extractor
// is traced, up to its write and read pages.
uint32_t Regionlength(uint32_t address, const MEMORY_BASIC_INFORMATION& region) {
  const Membreakpoint& breakpoint = gMembreakpoint;
  uint64_t end = std::min<uint64_t>(reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize,
                                    breakpoint.endpage);
  if (breakpoint.internal) {
    for (const uint32_t page : {breakpoint.writepage, breakpoint.readpage})
      if (page > address && page < end) end = page;
    if (address == breakpoint.writepage || address == breakpoint.readpage)
      end = std::min<uint64_t>(end, uint64_t{address} + MEMORY_PAGESIZE);
  }
  return static_cast<uint32_t>(end - address);
}

}  // namespace

int Setmembreakpoint(uint32_t type, uint32_t address, uint32_t size) {
  if (!Allowedon9x(address)) return -1;
  if (Disablemembreakpoint() != 0) return -1;
  const bool watch = (type & MEMBP_KINDMASK) != 0 && size != 0;
  const std::optional<Membreakpointpages> pages = Pagesofrange(address, size);
  if (watch && !pages) return -1;
  Membreakpoint& breakpoint = gMembreakpoint;
  breakpoint.start = address;
  breakpoint.size = watch ? size : 0;
  breakpoint.firstpage = pages ? pages->firstpage : 0;
  breakpoint.endpage = pages ? pages->endpage : 0;
  breakpoint.internal = (type & MEMBP_INTERNAL) != 0;
  gMembpchanged = 1;
  if (!watch) return 0;
  breakpoint.newprotection = (type & MEMBP_KINDMASK) == MEMBP_WRITE ? PAGE_EXECUTE_READ : PAGE_NOACCESS;
  if (gRunstatus == RUNSTATUS_RUNNING) Activatemembreakpoint();
  return 0;
}

int Activatemembreakpoint() {
  Membreakpoint& breakpoint = gMembreakpoint;
  if (!Haveprocess() || breakpoint.size == 0 || breakpoint.applied) return 0;
  if (!Havesystemfunctions()) return -1;
  breakpoint.regioncount = 0;
  breakpoint.newprotection = Withguard(breakpoint.newprotection, Guardedat(breakpoint.firstpage));
  uint32_t address = breakpoint.firstpage;
  while (breakpoint.regioncount < MEMBP_MAXREGIONS && address < breakpoint.endpage) {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQueryEx(gProcesshandle, Pointer(address), &region, sizeof(region)) != sizeof(region)) break;
    const uint32_t length = Regionlength(address, region);
    if (length == 0) break;
    DWORD old = region.Protect;
    DWORD given = breakpoint.newprotection;
    if (breakpoint.internal && address == breakpoint.writepage) {
      given = region.Protect;
    } else {
      if (breakpoint.internal && address == breakpoint.readpage) given = PAGE_READONLY;
      if (!VirtualProtectEx(gProcesshandle, Pointer(address), length, given, &old)) break;
    }
    const int i = breakpoint.regioncount++;
    breakpoint.oldprotections[i] = old;
    breakpoint.newprotections[i] = given;
    breakpoint.regionsizes[i] = length;
    address += length;
  }
  const std::string range = Rangetext(breakpoint.start, breakpoint.size);
  if (breakpoint.regioncount == 0) {
    Notice("Unable to activate memory breakpoint",
           "Karveth is unable to activate memory breakpoint on address range " + range +
               ". Breakpoint is completely removed.");
    breakpoint.size = 0;
    return -1;
  }
  if (address < breakpoint.endpage) {
    char text[TEXTLEN * 2];
    std::snprintf(text, sizeof(text),
                  "Karveth is unable to activate memory breakpoint on the whole specified address range (%s). "
                  "Breakpoint is reduced to range %08X..%08X.",
                  range.c_str(), breakpoint.start, address - 1);
    Notice("Memory breakpoint range reduced", text);
    breakpoint.size = address > breakpoint.start ? address - breakpoint.start : 0;
    breakpoint.endpage = address;
  }
  breakpoint.applied = 1;
  return 0;
}

int Disablemembreakpoint() {
  Membreakpoint& breakpoint = gMembreakpoint;
  if (!Havesystemfunctions() || !Haveprocess() || !breakpoint.applied || breakpoint.size == 0) return 0;
  const bool guarded = Guardedat(breakpoint.firstpage);
  bool logged = false;
  const auto header = [&] {
    if (!logged) Addtolist(breakpoint.firstpage, LOGHILITE_NORMAL, "Problems when disabling memory breakpoint:");
    logged = true;
  };
  uint32_t address = breakpoint.firstpage;
  for (int i = 0; i < breakpoint.regioncount; ++i) {
    const uint32_t size = breakpoint.regionsizes[i];
    DWORD found = 0;
    if (!VirtualProtectEx(gProcesshandle, Pointer(address), size, Withguard(breakpoint.oldprotections[i], guarded),
                          &found)) {
      header();
      Addtolist(address, LOGHILITE_GREY, "  Unable to restore access to memory block %s",
                Rangetext(address, size).c_str());
    } else if (Protectionchanged(breakpoint.newprotections[i], found)) {
      char set[TEXTLEN], now[TEXTLEN], original[TEXTLEN];
      Protectiontext(breakpoint.newprotections[i], set);
      Protectiontext(found, now);
      Protectiontext(breakpoint.oldprotections[i], original);
      header();
      Addtolist(address, LOGHILITE_GREY, "  Access to memory changed from %s to %s (original %s)", set, now,
                original);
    }
    address += size;
  }
  breakpoint.applied = 0;
  return logged ? -1 : 0;
}
