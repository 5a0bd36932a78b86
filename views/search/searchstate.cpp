#include "views/search/searchstate.h"

#include <algorithm>
#include <cfenv>
#include <cstring>

#include "karveth/analysis.h"
#include "karveth/breakpoints.h"
#include "karveth/disasm.h"
#include "karveth/modules.h"
#include "views/dump/dumptype.h"

int gCpusearchkind;
int gCpusearchdefault;
Asmmodel gCpucommandmodel[ASM_FINDMODELS];
char gCpusequencetext[SEQUENCE_TEXTLEN];
Sequencemodel gCpusequencemodels[SEQUENCE_SLOTS][SEQUENCE_ALTERNATIVES];
uint32_t gCpusearchconstant;
Binarystring gCpusearchstrings[BINARYSTRING_HISTORY];
int gLastsearch;
int gSearchkind;
uint32_t gDumpsearchvalue;
float gDumpsearchfloat4;
double gDumpsearchfloat8;
Float80 gDumpsearchfloat10;
Asmmodel gDumpcommandmodel[ASM_FINDMODELS];
Binarystring gSearchstrings[BINARYSTRING_HISTORY];

int Choosecpusearch(int kind, bool hasbackup, bool hashittrace, bool& ask) {
  if (gCpusearchdefault == 0) gCpusearchdefault = SEARCHKIND_COMMAND;
  ask = true;
  if (kind == SEARCHKIND_NEXT) {
    for (const auto& [lost, missing] : {std::pair{SEARCHKIND_MODIFIED, !hasbackup},
                                       std::pair{SEARCHKIND_HITTRACE, !hashittrace}}) {
      if (!missing) continue;
      if (gCpusearchkind == lost) gCpusearchkind = 0;
      if (gCpusearchdefault == lost) gCpusearchdefault = SEARCHKIND_COMMAND;
    }
    if (gCpusearchkind != 0) {
      ask = false;
      return gCpusearchkind;
    }
    kind = gCpusearchdefault;
  }
  gCpusearchkind = gCpusearchdefault = kind;
  return kind;
}

namespace {

bool Fitsdisplay(int kind, uint32_t type, bool hasbackup) {
  const uint32_t display = Dumpkind(type);
  const uint32_t size = Dumpitemsize(type);
  const bool integer = display == DUMPTYPE_SIGNED || display == DUMPTYPE_UNSIGNED || display == DUMPTYPE_HEX;
  switch (kind) {
    case SEARCHKIND_SHORT: return integer && size == 2;
    case SEARCHKIND_CONSTANT: return (integer && size == 4) || Isaddresskind(display);
    case SEARCHKIND_FLOAT4: return display == DUMPTYPE_FLOAT && size == 4;
    case SEARCHKIND_FLOAT8: return display == DUMPTYPE_FLOAT && size == 8;
    case SEARCHKIND_FLOAT10: return display == DUMPTYPE_FLOAT && size == 10;
    case SEARCHKIND_COMMAND: return display == DUMPTYPE_DISASM;
    case SEARCHKIND_MODIFIED: return hasbackup;
    default: return true;
  }
}

// The kind a search next offers when the last one no longer fits the display.
int Replacementkind(int kind, uint32_t type) {
  const uint32_t display = Dumpkind(type);
  const uint32_t size = Dumpitemsize(type);
  const bool integer = display == DUMPTYPE_SIGNED || display == DUMPTYPE_UNSIGNED || display == DUMPTYPE_HEX;
  if (kind == SEARCHKIND_SHORT && integer && size == 4) return SEARCHKIND_CONSTANT;
  if (kind == SEARCHKIND_CONSTANT && integer && size == 2) return SEARCHKIND_SHORT;
  return SEARCHKIND_BINARY;
}

}  // namespace

int Choosedumpsearch(int kind, uint32_t dumptype, bool hasbackup, bool& ask) {
  if (gSearchkind == 0) gSearchkind = SEARCHKIND_BINARY;
  if (!hasbackup && gSearchkind == SEARCHKIND_MODIFIED) gSearchkind = SEARCHKIND_BINARY;
  ask = true;
  if (kind == SEARCHKIND_NEXT) {
    if (gLastsearch != 0 && !Fitsdisplay(gLastsearch, dumptype, hasbackup)) {
      gSearchkind = Replacementkind(gLastsearch, dumptype);
      gLastsearch = 0;
    }
    if (gLastsearch != 0) {
      ask = false;
      return gLastsearch;
    }
    kind = gSearchkind;
  }
  gSearchkind = gLastsearch = kind;
  return kind;
}

uint32_t Searchitemsize(uint32_t dumptype) {
  const uint32_t display = Dumpkind(dumptype);
  if (display == DUMPTYPE_ADDRASCII || display == DUMPTYPE_ADDRUNICODE) return 4;
  return std::max<uint32_t>(Dumpitemsize(dumptype), 1);
}

uint32_t Alignsearchstart(const Dumpdescriptor& dump, uint32_t start, uint32_t itemsize) {
  if (itemsize <= 1) return start;
  const uint32_t phase = (dump.firstaddr - dump.base) % itemsize;
  const uint32_t offset = start - dump.base;
  const uint64_t aligned =
      uint64_t{offset} - offset % itemsize + phase + (offset % itemsize > phase ? itemsize : 0);
  if (aligned >= dump.size) return 0;
  return dump.base + static_cast<uint32_t>(aligned);
}

uint32_t Snaptocommand(const Dumpdescriptor& dump, uint32_t hit) {
  const uint8_t* copy = dump.filecopy;
  const uint32_t before = Disassembleback(copy, dump.base, dump.size, hit, 1, 1);
  const uint32_t after = Disassembleforward(copy, dump.base, dump.size, before, 1, 1);
  return hit < after ? before : after;
}

uint32_t Findnexthittracepoint(uint32_t start) {
  uint32_t hitsleft = 0;
  uint32_t decodeleft = 0;
  const uint8_t* hits = Findhittrace(start, nullptr, &hitsleft);
  const uint8_t* decode = Finddecode(start, &decodeleft);
  if (hits == nullptr || decode == nullptr) return 0;
  const uint32_t count = std::min(hitsleft, decodeleft);
  auto executed = [&](uint32_t i) { return (hits[i] & 0x81) == 0x81; };
  uint32_t i = 0;
  while (i < count) {
    const int type = decode[i] & ANA_TYPEMASK;
    if (executed(i) || (i > 0 && (type == ANA_DATACONT || type == ANA_CODECONT)))
      i++;
    else
      break;
  }
  for (; i < count; i++)
    if (executed(i)) return start + i;
  return 0;
}

void Syncsearchfloats(int size) {
  std::fenv_t saved;
  std::feholdexcept(&saved);
  long double value = 0;
  if (size == 4) value = gDumpsearchfloat4;
  if (size == 8) value = gDumpsearchfloat8;
  if (size == 10) std::memcpy(&value, gDumpsearchfloat10.bytes, sizeof gDumpsearchfloat10.bytes);
  gDumpsearchfloat4 = static_cast<float>(value);
  gDumpsearchfloat8 = static_cast<double>(value);
  std::memcpy(gDumpsearchfloat10.bytes, &value, sizeof gDumpsearchfloat10.bytes);
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetenv(&saved);
}
