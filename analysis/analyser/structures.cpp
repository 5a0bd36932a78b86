#include "analysis/analyser/structures.h"

#include <algorithm>
#include <cstdio>

#include "base/text.h"
#include "engine/session/session.h"
#include "karveth/messages.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"

namespace {

constexpr uint8_t kHintflags = kConfirmed | Analysisrun::ANA_HINTBIT;
constexpr uint8_t kHintcont = kHintflags | ANA_DATACONT;
constexpr uint8_t kConfirmedcont = kConfirmed | ANA_DATACONT;
constexpr uint32_t kDllnamemax = 260;
constexpr uint32_t kFunctionnamemax = 256;
constexpr int kLookupnamemax = 224;
constexpr uint32_t kImportdescriptor = 20;
constexpr uint32_t kExportdirectory = 40;

void Markasciihint(Analysisrun& run, uint32_t offset, uint32_t end) {
  while (offset < end) {
    const uint32_t start = offset;
    run.map[offset] = kHintflags | ANA_ASCII;
    bool ended = run.copy[offset++] == 0;
    while (!ended && offset < end && offset - start < ANA_TEXTPIECE) {
      run.map[offset] = kHintcont;
      ended = run.copy[offset++] == 0;
    }
  }
}

// A UNICODE hint covers whole characters; an odd last byte is left as it is.
void Markunicodehint(Analysisrun& run, uint32_t offset, uint32_t end) {
  auto zero = [&](uint32_t at) { return run.copy[at] == 0 && run.copy[at + 1] == 0; };
  while (offset + 2 <= end) {
    const uint32_t start = offset;
    run.map[offset] = kHintflags | ANA_UNICODE;
    run.map[offset + 1] = kHintcont;
    bool ended = zero(offset);
    offset += 2;
    while (!ended && offset + 2 <= end && offset - start < ANA_TEXTPIECE) {
      run.map[offset] = run.map[offset + 1] = kHintcont;
      ended = zero(offset);
      offset += 2;
    }
  }
}

void Markhint(Analysisrun& run, const Analysishint& hint) {
  uint32_t offset = hint.address - run.codebase;
  const uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{offset} + hint.size, run.codesize));
  switch (hint.type) {
    case HINT_BYTE:
      for (; offset < end; ++offset) run.map[offset] = kHintflags | ANA_BYTE;
      break;
    case HINT_WORD:
      for (; offset < end && offset + 2 <= run.codesize; offset += 2) Markitem(run, offset, kHintflags | ANA_WORD, 2, kHintcont);
      break;
    case HINT_DWORD:
      for (; offset < end && offset + 4 <= run.codesize; offset += 4) Markitem(run, offset, kHintflags | ANA_DWORD, 4, kHintcont);
      break;
    case HINT_ASCII:
      Markasciihint(run, offset, end);
      break;
    case HINT_UNICODE:
      Markunicodehint(run, offset, end);
      break;
    default:  // command hints seed code following
      break;
  }
}

// Length of the zero-terminated text at the offset, the zero included, cut at `limit` and at the code end.
uint32_t Textlength(const Analysisrun& run, uint32_t offset, uint32_t limit) {
  uint32_t length = 0;
  while (length < limit && offset + length < run.codesize) {
    if (run.copy[offset + length++] == 0) break;
  }
  return length;
}

void Confirmeddword(Analysisrun& run, uint32_t offset) {
  Markitem(run, offset, kConfirmed | ANA_DWORD, 4, kConfirmedcont);
}

void Comment(const Analysisrun& run, uint32_t offset, const char* text) {
  Insertname(run.codebase + offset, NAMETYPE_ANALYSERCOMMENT, text);
}

// The module-relative address in a structure as an offset from the code base; inside() tells whether it is code.
uint32_t Codeoffset(const Analysisrun& run, uint32_t rva) { return run.module->base + rva - run.codebase; }

// Walks an import lookup table; false when the directory walk must stop.
void Marklookuptable(Analysisrun& run, uint32_t table) {
  for (uint32_t entry = table; entry + 4 <= run.codesize; entry += 4) {
    Confirmeddword(run, entry);
    const uint32_t value = run.dword(entry);
    if (value == 0) return;
    if (value & 0x80000000u) continue;  // imported by ordinal
    const uint32_t record = Codeoffset(run, value);
    if (!run.inside(record) || uint64_t{record} + 4 >= run.codesize) return;
    Markitem(run, record, kConfirmed | ANA_WORD, 2, kConfirmedcont);
    const uint32_t name = record + 2;
    const uint32_t length = Textlength(run, name, kFunctionnamemax);
    Marktext(run, name, length, kConfirmed | ANA_ASCII, kConfirmedcont);
    const uint32_t after = name + length;
    if (run.inside(after) && (after & 1)) run.map[after] = kConfirmed | ANA_BYTE;
  }
}

}  // namespace

void Markhints(Analysisrun& run) {
  const auto* hints = static_cast<const Analysishint*>(gAnalysishints.items);
  for (int i = 0; hints && i < gAnalysishints.count; ++i) {
    const Analysishint& hint = hints[i];
    if (hint.address < run.codebase) continue;  // a hint that begins below the code is ignored as a whole
    if (hint.address - run.codebase >= run.codesize) break;
    Markhint(run, hint);
  }
}

void Markrelocations(Analysisrun& run) {
  const Fixup* fixup = Findfixup(run.module, run.codebase);
  const uint64_t codeend = uint64_t{run.codebase} + run.codesize;
  for (; fixup && fixup->address != 0 && uint64_t{fixup->address} + 4 <= codeend; ++fixup) {
    if (fixup->size != 4 || fixup->address < run.codebase) continue;
    const uint32_t offset = fixup->address - run.codebase;
    run.marks[offset] |= MARK_RELOCSTART | MARK_RELOCATED;
    for (uint32_t k = 1; k < 4; ++k) run.marks[offset + k] |= MARK_RELOCATED;
    run.relocated = true;
  }
}

void Markimportslots(Analysisrun& run) {
  if (run.codesize < 4) return;
  std::vector<uint32_t> slots;
  const uint32_t last = run.codebase + run.codesize - 4;
  char name[TEXTLEN];
  uint32_t address = run.codebase;
  if (Findname(address, NAMETYPE_IMPORT, name) == 0) address = Findnextname(name);
  while (address != 0 && address <= last && slots.size() < ANALYSIS_WORKLIST) {
    if (address >= run.codebase) slots.push_back(address - run.codebase);
    address = Findnextname(name);
  }
  bool regular = slots.size() >= 3;
  for (size_t k = 1; regular && k < slots.size(); ++k) {
    const uint32_t distance = slots[k] - slots[k - 1];
    regular = distance == 4 || distance == 8;
  }
  const uint8_t flag = regular ? ANA_CONFIRMED : 0;
  for (size_t k = 0; k < slots.size(); ++k) {
    const uint32_t slot = slots[k];
    Markitem(run, slot, flag | ANA_DWORD, 4, flag | ANA_DATACONT);
    if (uint64_t{slot} + 8 >= run.codesize) continue;
    const bool lastslot = k + 1 == slots.size();
    if ((!lastslot && slots[k + 1] == slot + 8) || (lastslot && run.dword(slot + 4) == 0))
      Markitem(run, slot + 4, flag | ANA_DWORD, 4, flag | ANA_DATACONT);
  }
}

void Markimportdirectory(Analysisrun& run) {
  if (run.module->importdirectory == 0 || !run.insideaddress(run.module->importdirectory)) return;
  for (uint32_t descriptor = run.module->importdirectory - run.codebase;
       uint64_t{descriptor} + kImportdescriptor <= run.codesize; descriptor += kImportdescriptor) {
    Comment(run, descriptor, "Struct 'IMAGE_IMPORT_DESCRIPTOR'");
    for (uint32_t k = 0; k < kImportdescriptor; k += 4) Confirmeddword(run, descriptor + k);
    const uint32_t namefield = run.dword(descriptor + 12);
    if (namefield == 0) return;
    const uint32_t name = Codeoffset(run, namefield);
    if (!run.inside(name)) return;
    const uint32_t length = Textlength(run, name, kDllnamemax);
    Marktext(run, name, length, kConfirmed | ANA_ASCII, kConfirmedcont);
    const uint32_t lookup = run.dword(descriptor);
    if (lookup == 0) continue;
    const uint32_t table = Codeoffset(run, lookup);
    if (!run.inside(table)) return;
    char text[TEXTLEN];
    const int shown = std::min<int>(kLookupnamemax, static_cast<int>(length));
    std::snprintf(text, sizeof text, "Import lookup table for '%.*s'", shown,
                  reinterpret_cast<const char*>(&run.copy[name]));
    Comment(run, table, text);
    Marklookuptable(run, table);
  }
}

void Markexportdirectory(Analysisrun& run) {
  const uint32_t directory = run.module->exportdirectory;
  if (directory == 0 || !run.insideaddress(directory)) return;
  const uint32_t start = directory - run.codebase;
  if (uint64_t{start} + kExportdirectory > run.codesize) return;
  Comment(run, start, "Struct 'IMAGE_EXPORT_DIRECTORY'");
  for (uint32_t k = 0; k < kExportdirectory; k += 4) {
    if (k == 8) {
      Markitem(run, start + 8, kConfirmed | ANA_WORD, 2, kConfirmedcont);
      Markitem(run, start + 10, kConfirmed | ANA_WORD, 2, kConfirmedcont);
    } else {
      Confirmeddword(run, start + k);
    }
  }
  const uint32_t name = Codeoffset(run, run.dword(start + 12));
  if (run.inside(name))
    Marktext(run, name, Textlength(run, name, kDllnamemax), kConfirmed | ANA_ASCII, kConfirmedcont);
  const uint32_t functions = run.dword(start + 20);
  const uint32_t names = run.dword(start + 24);
  if (const uint32_t table = Codeoffset(run, run.dword(start + 28)); run.inside(table)) {
    Comment(run, table, "Export Address Table");
    for (uint64_t k = 0; k < functions && table + 4 * k + 4 <= run.codesize; ++k) Confirmeddword(run, table + 4 * k);
  }
  if (const uint32_t table = Codeoffset(run, run.dword(start + 32)); run.inside(table)) {
    Comment(run, table, "Export Name Pointer Table");
    for (uint64_t k = 0; k < names && table + 4 * k + 4 <= run.codesize; ++k) {
      const uint32_t entry = table + static_cast<uint32_t>(4 * k);
      Confirmeddword(run, entry);
      const uint32_t text = Codeoffset(run, run.dword(entry));
      if (!run.inside(text)) break;
      Marktext(run, text, Textlength(run, text, kFunctionnamemax), kConfirmed | ANA_ASCII, kConfirmedcont);
    }
  }
  if (const uint32_t table = Codeoffset(run, run.dword(start + 36)); run.inside(table)) {
    Comment(run, table, "Export Ordinal Table");
    for (uint64_t k = 0; k < names && table + 2 * k + 2 <= run.codesize; ++k)
      Markitem(run, table + static_cast<uint32_t>(2 * k), kConfirmed | ANA_WORD, 2, kConfirmedcont);
  }
}
