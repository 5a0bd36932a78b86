// The search commands of the CPU disassembler pane and of dumps: ask what to search, choose where to start, run
// the search under the wait cursor, and select the hit or flash "Item not found".
#include <windows.h>

#include <algorithm>

#include "engine/settings/options.h"
#include "engine/startup/startup.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/disasm.h"
#include "karveth/messages.h"
#include "karveth/search.h"
#include "views/dump/dumptype.h"
#include "views/dump/dumpwindow.h"
#include "views/search/searchstate.h"

namespace {

constexpr const char* kBinarytitle = "Enter binary string to search for";
constexpr const char* kConstanttitle = "Enter constant to search for";

void Repaintnow(const Dumpdescriptor& dump) {
  if (dump.table.window == nullptr) return;
  InvalidateRect(dump.table.window, nullptr, FALSE);
  UpdateWindow(dump.table.window);
}

bool Askcpusearch(int kind, const Dumpdescriptor& pane, int firstchar, int x, int y) {
  switch (kind) {
    case SEARCHKIND_COMMAND:
      return Getasmfindmodelxy(gCpucommandmodel, firstchar, 0, x, y) == 0 && gCpucommandmodel[0].length != 0;
    case SEARCHKIND_SEQUENCE:
      return Getsequencexy(gCpusequencetext, gCpusequencemodels, pane.table.font, x, y) == 0 &&
             (gCpusequencemodels[0][0].model.length != 0 || gCpusequencemodels[0][0].anycount != 0);
    case SEARCHKIND_CODECONSTANT:
      return Getlongxy(kConstanttitle, &gCpusearchconstant, 4, firstchar, GETLONG_ENTIREBLOCK, x, y) == 0;
    case SEARCHKIND_BINARY:
      return Gethexstringxy(kBinarytitle, gCpusearchstrings, HEXSTRING_SEARCH | HEXSTRING_HISTORY, pane.table.font,
                            firstchar, x, y) == 0 &&
             gCpusearchstrings[0].length > 0;
    case SEARCHKIND_MODIFIED:
    case SEARCHKIND_HITTRACE: return true;
    default: return false;
  }
}

bool Askdumpsearch(int kind, const Dumpdescriptor& dump, int firstchar, int x, int y) {
  const uint32_t display = Dumpkind(dump.dumptype);
  const int valuemode = GETLONG_ENTIREBLOCK | GETLONG_ALIGNED;
  const int floatmode = GETFLOAT_ENTIREBLOCK | GETFLOAT_ALIGNED;
  switch (kind) {
    case SEARCHKIND_BINARY: {
      int mode = HEXSTRING_SEARCH | HEXSTRING_HISTORY;
      if (display == DUMPTYPE_ASCII || display == DUMPTYPE_ADDRASCII) mode |= HEXSTRING_ASCII;
      if (display == DUMPTYPE_UNICODE || display == DUMPTYPE_ADDRUNICODE) mode |= HEXSTRING_UNICODE;
      return Gethexstringxy(kBinarytitle, gSearchstrings, mode, dump.table.font, firstchar, x, y) == 0 &&
             gSearchstrings[0].length > 0;
    }
    case SEARCHKIND_SHORT:
      return Getlongxy("Enter short to search for", &gDumpsearchvalue, 2, firstchar, valuemode, x, y) == 0;
    case SEARCHKIND_CONSTANT:
      return Getlongxy(kConstanttitle, &gDumpsearchvalue, 4, firstchar,
                       valuemode | (Isaddresskind(display) ? GETLONG_HEXONLY : 0), x, y) == 0;
    case SEARCHKIND_FLOAT4:
      if (Getfloatxy("Enter 32-bit float to search for", &gDumpsearchfloat4, 4, firstchar, floatmode, x, y) != 0)
        return false;
      Syncsearchfloats(4);
      return true;
    case SEARCHKIND_FLOAT8:
      if (Getfloatxy("Enter 64-bit float to search for", &gDumpsearchfloat8, 8, firstchar, floatmode, x, y) != 0)
        return false;
      Syncsearchfloats(8);
      return true;
    case SEARCHKIND_FLOAT10:
      if (Getfloatxy("Enter 80-bit float to search for", &gDumpsearchfloat10, 10, firstchar, floatmode, x, y) != 0)
        return false;
      Syncsearchfloats(10);
      return true;
    case SEARCHKIND_COMMAND:
      return Getasmfindmodelxy(gDumpcommandmodel, firstchar, 0, x, y) == 0 && gDumpcommandmodel[0].length != 0;
    case SEARCHKIND_MODIFIED: return true;
    default: return false;
  }
}

}  // namespace

void Searchdisassembler(int kind, int firstchar) {
  Dumpdescriptor* pane = Getcpupane(CPUPANE_DISASM);
  if (pane == nullptr || pane->size == 0) return;
  int x = -1;
  int y = -1;
  Getdumpselectionxy(pane, 3, &x, &y);
  const bool hittrace = Findhittrace(pane->selstart, nullptr, nullptr) != nullptr;
  bool ask = true;
  kind = Choosecpusearch(kind, pane->backup != nullptr, hittrace, ask);
  if (ask && !Askcpusearch(kind, *pane, firstchar, x, y)) {
    gCpusearchkind = 0;
    return;
  }
  const bool fromblockstart = ask && gGlobalsearch != 0 &&
                              (kind == SEARCHKIND_BINARY || kind == SEARCHKIND_COMMAND ||
                               kind == SEARCHKIND_CODECONSTANT || kind == SEARCHKIND_SEQUENCE);
  const uint32_t start = fromblockstart ? pane->base
                                        : Disassembleforward(nullptr, pane->base, pane->size, pane->selstart, 1, 1);
  uint32_t hit = 0;
  uint32_t sequenceend = 0;
  {
    const Waitcursor wait;
    switch (kind) {
      case SEARCHKIND_COMMAND: hit = Findcommandindump(pane, nullptr, nullptr, gCpucommandmodel, start); break;
      case SEARCHKIND_SEQUENCE:
        hit = Findsequenceindump(pane, nullptr, nullptr, gCpusequencemodels, start, &sequenceend);
        break;
      case SEARCHKIND_CODECONSTANT:
        hit = Findconstantincode(pane, nullptr, nullptr, gCpusearchconstant, start);
        break;
      case SEARCHKIND_BINARY:
        hit = Findbinarystring(pane, &gCpusearchstrings[0], start);
        if (hit != 0) hit = Snaptocommand(*pane, hit);
        break;
      case SEARCHKIND_MODIFIED:
        hit = Findmodifieddata(pane, start, nullptr);
        if (hit != 0) hit = Snaptocommand(*pane, hit);
        break;
      case SEARCHKIND_HITTRACE:
        hit = Findnexthittracepoint(start);
        if (hit != 0) hit = Snaptocommand(*pane, hit);
        break;
      default: break;
    }
  }
  if (hit == 0) {
    Flash("Item not found");
    return;
  }
  if (hit - pane->base >= pane->size) hit = Disassembleback(nullptr, pane->base, pane->size, hit, 1, 1);
  Setcpu(0, hit, 0, 0, CPUMODE_PUSHCODEPLACE | CPUMODE_CENTRE);
  if (sequenceend > pane->selstart) pane->selend = sequenceend;
  Repaintnow(*pane);
}

int Searchdump(Dumpdescriptor* dump, int kind, int firstchar) {
  if (dump == nullptr || dump->size == 0) return -1;
  const uint32_t itemsize = Searchitemsize(dump->dumptype);
  int x = -1;
  int y = -1;
  Getdumpselectionxy(dump, Dumpkind(dump->dumptype) == DUMPTYPE_DISASM ? 3 : 2, &x, &y);
  bool ask = true;
  kind = Choosedumpsearch(kind, dump->dumptype, dump->backup != nullptr, ask);
  if (ask && !Askdumpsearch(kind, *dump, firstchar, x, y)) {
    gLastsearch = 0;
    return -1;
  }
  const bool aligned = gAlignedsearch != 0;
  uint32_t start = ask && kind != SEARCHKIND_MODIFIED && gGlobalsearch != 0 ? dump->base : dump->selend;
  if (aligned) start = Alignsearchstart(*dump, start, itemsize);
  uint32_t hit = 0;
  uint32_t length = 0;
  if (start != 0 || dump->base == 0) {
    const Waitcursor wait;
    auto exact = [&](const void* value, uint32_t size) {
      length = size;
      return Findexactdata(dump, value, size, start, aligned ? size : 1);
    };
    auto floating = [&](const void* value, uint32_t size) {
      if (gErrormargin == 0) return exact(value, size);
      length = size;
      return Findfloatdata(dump, value, size, start, aligned ? size : 1);
    };
    switch (kind) {
      case SEARCHKIND_SHORT: {
        const auto value = static_cast<uint16_t>(gDumpsearchvalue);
        hit = exact(&value, 2);
        break;
      }
      case SEARCHKIND_CONSTANT: hit = exact(&gDumpsearchvalue, 4); break;
      case SEARCHKIND_FLOAT4: hit = floating(&gDumpsearchfloat4, 4); break;
      case SEARCHKIND_FLOAT8: hit = floating(&gDumpsearchfloat8, 8); break;
      case SEARCHKIND_FLOAT10: hit = floating(gDumpsearchfloat10.bytes, 10); break;
      case SEARCHKIND_COMMAND:
        hit = Findcommandindump(dump, nullptr, nullptr, gDumpcommandmodel, start);
        if (hit != 0)
          length = Disassembleforward(dump->filecopy, dump->base, dump->size, hit, 1, dump->threadid != 0) - hit;
        break;
      case SEARCHKIND_BINARY:
        hit = Findbinarystring(dump, &gSearchstrings[0], start);
        length = static_cast<uint32_t>(gSearchstrings[0].length);
        break;
      case SEARCHKIND_MODIFIED: hit = Findmodifieddata(dump, start, &length); break;
      default: break;
    }
  }
  if (hit == 0) {
    Flash("Item not found");
    return -1;
  }
  dump->selstart = dump->selanchor = hit;
  dump->selend = hit + std::max<uint32_t>(length, 1);
  Scrolldumptoaddress(dump, hit, 0);
  Repaintnow(*dump);
  return 0;
}
