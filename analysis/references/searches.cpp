// The reference searches as the windows call them: read the block, scan it under the wait cursor, and show the
// table of references in the References window; and the steps through that table from outside the window.
#include <windows.h>

#include <memory>
#include <new>

#include "analysis/references/collect.h"
#include "analysis/references/refkeys.h"
#include "engine/session/session.h"
#include "engine/startup/startup.h"
#include "framework/sorteddata/sorteddata.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/dialogs.h"
#include "karveth/dump.h"
#include "karveth/infowindows.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/opening.h"
#include "karveth/patches.h"
#include "karveth/platform.h"
#include "karveth/runtrace.h"
#include "karveth/session.h"
#include "karveth/table.h"
#include "karveth/threads.h"


namespace {

// A block read into a local copy, with the module's analysis where it covers the whole block.
struct Readblock {
  std::unique_ptr<uint8_t[]> bytes;
  Scanblock block;
};

bool Readwhole(uint32_t base, uint32_t size, Readblock& read) {
  read.bytes.reset(new (std::nothrow) uint8_t[size]);
  if (!read.bytes) {
    Error("Unable to allocate %li bytes of memory", static_cast<long>(size));
    return false;
  }
  if (Readmemory(read.bytes.get(), base, size, MEMMODE_USER) != size) return false;
  uint32_t left = 0;
  const uint8_t* decode = Finddecode(base, &left);
  read.block = {read.bytes.get(), decode != nullptr && left >= size ? decode : nullptr, base, size};
  return true;
}

// The bytes that the command and sequence searches look through: a file dump's copy as it is, without analysis;
// else the block read from the debuggee.
bool Dumpbytes(const Dumpdescriptor& dump, Readblock& read) {
  if (dump.filecopy == nullptr) return Readwhole(dump.base, dump.size, read);
  read.block = {dump.filecopy, nullptr, dump.base, dump.size};
  return true;
}

void Startlist(uint32_t origin) {
  Deletesorteddatarange(&gReferences, 0, 0xFFFFFFFF);
  if (origin != 0) {
    const Reference entry{origin, 1, REFTYPE_ORIGIN, 0};
    Addsorteddata(&gReferences, &entry);
  }
}

int Showlist(int mode, uint32_t origin, const char* title) {
  gReferencemode = mode;
  gReferencewindow.firstrow = 0;
  const int row = origin != 0 ? Findsortedrow(&gReferences, origin) : -1;
  gReferences.selectedrow = row;
  gReferences.selectedstart = row >= 0 ? origin : 0;
  Createreferencewindow(title);
  if (row >= 0) Selectandscroll(&gReferencewindow, row, 1);
  return gReferences.count;
}

uint32_t Walk(int direction, uint32_t* size) {
  if (gReferences.count == 0) return 0;
  const int row = gReferences.selectedrow + (direction < 0 ? -1 : direction > 0 ? 1 : 0);
  if (row < 0 || row >= gReferences.count) return 0;
  Selectandscroll(&gReferencewindow, row, 2);
  if (gReferencewindow.window != nullptr) InvalidateRect(gReferencewindow.window, nullptr, FALSE);
  const auto* entry = static_cast<const Reference*>(Getsortedbyselection(&gReferences, gReferences.selectedrow));
  if (entry == nullptr) return 0;
  if (size != nullptr) *size = entry->size;
  return entry->address;
}

}  // namespace

int Listreferences(uint32_t base, uint32_t size, uint32_t rangestart, uint32_t rangeend, Sorteddata* table,
                   int followthunk) {
  if (table == nullptr || base == 0 || size == 0 || (rangeend != 0 && rangeend <= rangestart)) return -1;
  Readblock read;
  if (!Readwhole(base, size, read)) return -1;
  Deletesorteddatarange(table, 0, 0xFFFFFFFF);
  const Waitcursor wait;
  Scanreferences(read.block, rangestart, rangeend, followthunk != 0, table, 0);
  return table->count;
}

int Findreferences(uint32_t base, uint32_t size, uint32_t rangestart, uint32_t rangeend, uint32_t origin,
                   int followthunk, const char* title) {
  if (base == 0 || size == 0 || (rangeend != 0 && rangeend <= rangestart)) return -1;
  Readblock read;
  if (!Readwhole(base, size, read)) return -1;
  Startlist(origin);
  {
    const Waitcursor wait;
    Scanreferences(read.block, rangestart, rangeend, followthunk != 0, &gReferences, origin);
  }
  return Showlist(REFMODE_REFERENCES, origin, title);
}

int Findstrings(uint32_t base, uint32_t size, uint32_t origin, const char* title) {
  if (base == 0 || size == 0) return -1;
  Readblock read;
  if (!Readwhole(base, size, read)) return -1;
  Startlist(origin);
  {
    const Waitcursor wait;
    Scanstrings(read.block, &gReferences, origin);
  }
  return Showlist(REFMODE_STRINGS, origin, title);
}

int Findallcommands(Dumpdescriptor* dump, const Asmmodel* models, uint32_t origin, const char* title) {
  if (dump == nullptr || dump->size == 0 || models == nullptr || models[0].length == 0) return -1;
  Readblock read;
  if (!Dumpbytes(*dump, read)) return -1;
  Startlist(origin);
  {
    const Waitcursor wait;
    Scancommands(*dump, read.block, models, &gReferences, origin);
  }
  return Showlist(REFMODE_REFERENCES, origin, title);
}

int Findallsequences(Dumpdescriptor* dump, const Sequencerow* sequence, uint32_t origin, const char* title) {
  if (dump == nullptr || dump->size == 0 || sequence == nullptr ||
      (sequence[0][0].model.length == 0 && sequence[0][0].anycount == 0))
    return -1;
  Readblock read;
  if (!Dumpbytes(*dump, read)) return -1;
  Startlist(origin);
  {
    const Waitcursor wait;
    Scansequences(*dump, read.block, sequence, &gReferences, origin);
  }
  return Showlist(REFMODE_REFERENCES, origin, title);
}

int Findalldllcalls(Dumpdescriptor* dump, uint32_t origin, const char* title) {
  if (dump == nullptr || dump->size == 0 || dump->filecopy != nullptr) return -1;
  Readblock read;
  if (!Readwhole(dump->base, dump->size, read)) return -1;
  Startlist(origin);
  {
    const Waitcursor wait;
    Scandllcalls(read.block, &gReferences, origin);
  }
  return Showlist(REFMODE_CALLS, origin, title);
}

int Findallnames(Dumpdescriptor* dump, int nametype, uint32_t origin, const char* title) {
  if (dump == nullptr || dump->size == 0) return -1;
  Startlist(origin);
  {
    const Waitcursor wait;
    Scannames(dump->base, dump->size, nametype, &gReferences, origin);
  }
  return Showlist(nametype, origin, title);
}

int Findallswitches(uint32_t rangestart, uint32_t rangeend, uint32_t origin, const char* title) {
  Startlist(origin);
  Scanswitches(rangestart, rangeend, &gReferences, origin);
  return Showlist(REFMODE_SWITCHES, origin, title);
}

uint32_t Walkreference(int direction) { return Walk(direction, nullptr); }
uint32_t Walkreferenceex(int direction, uint32_t* size) { return Walk(direction, size); }
