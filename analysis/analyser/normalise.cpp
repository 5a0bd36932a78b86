#include "analysis/analyser/normalise.h"

#include "karveth/analysis.h"

namespace {

// Continuation bytes that an item of fixed size needs after its start, or -1 for a type without a fixed size.
int Fixedcontinuation(uint8_t type) {
  switch (type) {
    case ANA_UNKNOWN: case ANA_BYTE: case ANA_INDEXBYTE: return 0;
    case ANA_WORD: return 1;
    case ANA_DWORD: case ANA_FLOAT4: return 3;
    case ANA_FWORD: return 5;
    case ANA_FLOAT8: case ANA_QWORD: case ANA_PACKED8: return 7;
    case ANA_FLOAT10: case ANA_TBYTE: return 9;
    case ANA_PACKED16: return 15;
    default: return -1;
  }
}

}  // namespace

void Markdwordtables(Analysisrun& run) {
  for (uint32_t offset : run.dwordtables) {
    for (; uint64_t{offset} + 4 <= run.codesize; offset += 4) {
      bool plain = true;
      for (uint32_t k = 0; k < 4 && plain; ++k)
        plain = run.map[offset + k] == ANA_BYTE && (run.marks[offset + k] & (MARK_RELOCSTART | MARK_RELOCATED)) == 0;
      if (!plain) break;
      Markitem(run, offset, ANA_DWORD, 4, ANA_DATACONT);
    }
  }
}

void Normalisemap(uint8_t* map, uint32_t size) {
  uint32_t offset = 0;
  while (offset < size) {
    const uint8_t type = map[offset] & ANA_TYPEMASK;
    const int fixed = Fixedcontinuation(type);
    if (fixed >= 0) {
      bool whole = uint64_t{offset} + 1 + fixed <= size;
      for (int k = 1; whole && k <= fixed; ++k) whole = (map[offset + k] & ANA_TYPEMASK) == ANA_DATACONT;
      if (!whole) {
        map[offset++] = ANA_BYTE;
        continue;
      }
      offset += 1 + fixed;
      continue;
    }
    ++offset;
    switch (type) {
      case ANA_ASCII:
        while (offset < size && (map[offset] & ANA_TYPEMASK) == ANA_DATACONT) ++offset;
        break;
      case ANA_UNICODE:
        if (offset >= size || (map[offset] & ANA_TYPEMASK) != ANA_DATACONT) {
          map[offset - 1] = ANA_BYTE;
          break;
        }
        ++offset;
        while (offset + 1 < size && (map[offset] & ANA_TYPEMASK) == ANA_DATACONT &&
               (map[offset + 1] & ANA_TYPEMASK) == ANA_DATACONT)
          offset += 2;
        break;
      case ANA_COMMAND: case ANA_JUMPDEST: case ANA_CALLDEST:
        while (offset < size && (map[offset] & ANA_TYPEMASK) == ANA_CODECONT) ++offset;
        break;
      default:  // a continuation at an item start, or a type that a finished map never holds
        map[offset - 1] = ANA_BYTE;
        break;
    }
  }
}
