#include "analysis/analyser/gaps.h"

#include "analysis/analyser/following.h"
#include "base/bytes.h"
#include "codec/walk/codebytes.h"
#include "engine/settings/options.h"
#include "framework/texthelpers/charclass.h"
#include "karveth/disasm.h"
#include "karveth/memory.h"
#include "karveth/texthelpers.h"

namespace {

constexpr int kNotcode = 6;
constexpr int kWalkmax = 48;
constexpr uint32_t kPascalmax = 1023;
constexpr uint32_t kShortpascal = 16;
constexpr uint32_t kUnicodemin = 8;

constexpr uint8_t kConfirmedcont = kConfirmed | ANA_DATACONT;

bool Unanalysed(const Analysisrun& run, uint32_t offset, uint32_t size) {
  for (uint32_t k = 0; k < size; ++k)
    if (run.map[offset + k] != 0) return false;
  return true;
}

bool Pointsintocode(const Analysisrun& run, uint32_t offset) { return run.insideaddress(run.dword(offset)); }

bool Pointsintomodule(const Analysisrun& run, uint32_t offset) {
  const uint32_t value = run.dword(offset);
  return value - run.module->base < run.module->size && Findmemory(value) != nullptr;
}

void Plaindword(Analysisrun& run, uint32_t offset) { Markitem(run, offset, ANA_DWORD, 4, ANA_DATACONT); }

bool Pointertable(Analysisrun& run) {
  const uint32_t i = run.gap;
  if (run.relocated || uint64_t{i} + 8 > run.codesize || !Unanalysed(run, i, 4)) return false;
  if (!Pointsintocode(run, i) || !Pointsintocode(run, i + 4)) return false;
  while (uint64_t{run.gap} + 4 <= run.codesize && Pointsintocode(run, run.gap) && Unanalysed(run, run.gap, 4)) {
    Plaindword(run, run.gap);
    run.gap += 4;
  }
  return true;
}

bool Filler(Analysisrun& run) {
  const uint32_t i = run.gap;
  const int length = Isfilling(i, run.copy.data(), run.codesize, 0);
  if (length <= 0 || uint64_t{i} + length > run.codesize || !Unanalysed(run, i, length)) return false;
  if (i + 1 < run.codesize && run.underreloc(i + 1)) return false;
  Markitem(run, i, ANA_COMMAND, static_cast<uint32_t>(length), ANA_CODECONT);
  run.gap += static_cast<uint32_t>(length);
  return true;
}

bool Plaintext(const Analysisrun& run, uint32_t offset) {
  return !run.underreloc(offset) && !run.confirmed(offset) && IstextA(run.copy[offset]);
}

// A text of reference count -1, length L, L characters and a zero, aligned to 4.
bool Countedstring(Analysisrun& run) {
  const uint32_t i = run.gap;
  if (!gPascalstrings || (i & 3) != 0 || uint64_t{i} + 8 >= run.codesize) return false;
  if (run.dword(i) != 0xFFFFFFFFu) return false;
  const uint32_t length = run.dword(i + 4);
  if (length < 1 || length > kPascalmax) return false;
  const uint64_t zero = uint64_t{i} + 8 + length;
  if (zero >= run.codesize || run.copy[zero] != 0 || run.underreloc(static_cast<uint32_t>(zero))) return false;
  for (uint32_t k = 0; k < length; ++k)
    if (!Plaintext(run, i + 8 + k)) return false;
  Markitem(run, i, kConfirmed | ANA_DWORD, 4, kConfirmedcont);
  Markitem(run, i + 4, kConfirmed | ANA_DWORD, 4, kConfirmedcont);
  Marktext(run, i + 8, length + 1, kConfirmed | ANA_ASCII, kConfirmedcont);
  run.gap = static_cast<uint32_t>(zero) + 1;
  while (run.gap < run.codesize && (run.gap & 3) != 0 && run.copy[run.gap] == 0 && !run.confirmed(run.gap) &&
         !run.underreloc(run.gap))
    run.map[run.gap++] = ANA_BYTE;
  return true;
}

bool Unicodetext(Analysisrun& run) {
  const uint32_t i = run.gap;
  if (!IstextA(run.copy[i])) return false;
  uint32_t at = i;
  auto usable = [&](uint32_t offset) {
    return uint64_t{offset} + 2 <= run.codesize && Unanalysed(run, offset, 2) && !run.underreloc(offset) &&
           !run.underreloc(offset + 1);
  };
  while (usable(at) && IstextW(Load<uint16_t>(&run.copy[at])) && Load<uint16_t>(&run.copy[at]) < 256) at += 2;
  if (at - i < kUnicodemin || !usable(at) || Load<uint16_t>(&run.copy[at]) != 0) return false;
  Marktext(run, i, at + 2 - i, kConfirmed | ANA_UNICODE, kConfirmedcont);
  // Marktext makes pieces of byte items; a UNICODE piece keeps its pairs of continuation bytes, as laid.
  run.gap = at + 2;
  return true;
}

bool Prologueinside(const Analysisrun& run, uint32_t offset, uint32_t length) {
  for (uint32_t k = 1; k < length; ++k) {
    const uint32_t at = offset + k;
    if (uint64_t{at} + 3 > run.codesize) return false;
    const uint8_t* bytes = &run.copy[at];
    const bool prologue =
        bytes[0] == 0x55 && ((bytes[1] == 0x8B && bytes[2] == 0xEC) || (bytes[1] == 0x89 && bytes[2] == 0xE5));
    if (prologue && !run.underreloc(at) && !run.underreloc(at + 1) && !run.underreloc(at + 2)) return true;
  }
  return false;
}

bool Confirmeddata(const Analysisrun& run, uint32_t offset) {
  return run.confirmed(offset) && !Iscommandstart(run.map[offset]);
}

// Length of the run at the offset: its first byte, whatever it is (the length of a length-prefixed text is none),
// and the text characters after it; and the national letters in it.
uint32_t Textrun(const Analysisrun& run, uint32_t offset, uint32_t& national) {
  national = 0;
  if (run.underreloc(offset) || run.confirmed(offset)) return 0;
  if (IstextA(run.copy[offset]) == CHARCLASS_NATIONAL) ++national;
  uint32_t length = 1;
  while (offset + length < run.codesize && Plaintext(run, offset + length)) {
    if (IstextA(run.copy[offset + length]) == CHARCLASS_NATIONAL) ++national;
    ++length;
  }
  return length;
}

// The first byte of a length-prefixed text: L characters follow, L from 2 to below the run.
bool Shortpascal(Analysisrun& run, uint32_t run_length, bool terminated) {
  const uint32_t i = run.gap;
  const uint32_t length = run.copy[i];
  if (length < 2 || length >= run_length || uint64_t{i} + length >= run.codesize) return false;
  if (terminated) {
    if (length >= kShortpascal || run.copy[i + 1] < run_length) return false;
    for (uint32_t k = 1; length <= 3 && k <= length; ++k)
      if (Ispunctuation(run.copy[i + k])) return false;
  } else {
    if (Ispunctuation(run.copy[i + 1]) && run.copy[i + 1] < run_length) return false;
    for (uint32_t k = 1; length <= 3 && k <= length; ++k)
      if (Ispunctuation(run.copy[i + k]) || IstextA(run.copy[i + k]) == CHARCLASS_NATIONAL) return false;
  }
  run.map[i] = kConfirmed | ANA_BYTE;
  Marktext(run, i + 1, length, kConfirmed | ANA_ASCII, kConfirmedcont);
  run.gap = i + 1 + length;
  return true;
}

// Guessed code is followed like any other seed. Should following refuse it, the byte is plain data, so that
// the gap position always moves on.
void Pushguess(Analysisrun& run) {
  if (run.gapseed == run.gap + 1) {
    run.map[run.gap++] = ANA_BYTE;
    return;
  }
  run.gapseed = run.gap + 1;
  run.pushseed(run.gap);
}

enum class Textverdict { None, Marked, Seed };

Textverdict Text(Analysisrun& run, int score) {
  const uint32_t i = run.gap;
  const uint8_t first = run.copy[i];
  bool starts = IstextA(first) != 0;
  if (score < kNotcode && Isreturnorjump(first)) starts = false;
  uint32_t national = 0;
  const uint32_t length = Textrun(run, i, national);
  const uint32_t after = i + length;
  const bool terminated = after < run.codesize && run.copy[after] == 0 && !run.confirmed(after) &&
                          !run.underreloc(after);
  if (starts && length >= 2 && terminated) {
    if (!run.relocated && length < 5 && uint64_t{i} + 4 <= run.codesize && Pointsintomodule(run, i))
      return Textverdict::None;
    if (gPascalstrings && Shortpascal(run, length, true)) return Textverdict::Marked;
    if (score >= 2 || (static_cast<int>(length) > 3 - score && national == 0)) {
      if (length < 3 && national > 0) return Textverdict::None;
      Marktext(run, i, length + 1, kConfirmed | ANA_ASCII, kConfirmedcont);
      run.gap = after + 1;
      return Textverdict::Marked;
    }
    return Textverdict::Seed;
  }
  if (gPascalstrings && length > 2 && Shortpascal(run, length, false)) return Textverdict::Marked;
  return Textverdict::None;
}

}  // namespace

int Codescore(const Analysisrun& run, uint32_t offset) {
  int score = (offset & 3) ? 1 : 0;
  int steps = 0;
  bool jumped = false;
  Disasmresult result;
  uint32_t at = offset;
  while (true) {
    if (!run.inside(at)) return kNotcode;
    const uint8_t type = run.type(at);
    if (type == ANA_CALLDEST && !jumped) return kNotcode;
    if (Iscommandstart(run.map[at])) {
      steps = kWalkmax;
      break;
    }
    const uint32_t length = run.length(at);
    if (length == 0 || (run.commands[at] & CMD_SUSPICIOUS) || !Unanalysed(run, at, length)) return kNotcode;
    if (Prologueinside(run, at, length)) return kNotcode;
    if (!gAcceptnops && Isfilling(at, run.copy.data(), run.codesize, 0) > 0) return kNotcode;
    if (run.commands[at] & CMD_RARE) {
      if (++score >= kNotcode) return kNotcode;
    }
    const uint8_t kind = run.kind(at);
    uint32_t next = at + length;
    bool followed = false;
    if (kind == KIND_JUMP || kind == KIND_CONDITIONAL || kind == KIND_CALL) {
      Decodeat(run, at, result, DISASMMODE_TYPES);
      if (result.jumpconstant != 0 && run.insideaddress(result.jumpconstant)) {
        const uint32_t destination = result.jumpconstant - run.codebase;
        if (run.length(destination) == 0 || Confirmeddata(run, destination)) return kNotcode;
        if (kind == KIND_JUMP) {
          next = destination;
          jumped = followed = true;
        }
      } else if (kind == KIND_CONDITIONAL && result.jumpconstant != 0) {
        return kNotcode;
      }
    }
    const bool ends = kind == KIND_END || (kind == KIND_JUMP && !followed);
    if (ends) {
      if (steps < 2 * score - 2) score = kNotcode;
      break;
    }
    if (++steps >= kWalkmax) break;
    at = next;
  }
  if (score < kNotcode && ((offset + 1) & 3) == 0 && run.copy[offset] == 0 && offset + 1 < run.codesize &&
      run.length(offset + 1) != 0 && !(run.commands[offset + 1] & (CMD_RARE | CMD_SUSPICIOUS)))
    score = kNotcode;
  return score;
}

void Classifygap(Analysisrun& run) {
  const uint32_t i = run.gap;
  const uint8_t mapbyte = run.map[i];
  if (mapbyte != 0 && !Iscontinuation(mapbyte)) {
    ++run.gap;
    while (run.gap < run.codesize && Iscontinuation(run.map[run.gap])) ++run.gap;
    return;
  }
  if (Iscontinuation(mapbyte)) {
    ++run.gap;
    return;
  }
  if (run.relocstart(i) && uint64_t{i} + 4 <= run.codesize) {
    Markitem(run, i, kConfirmed | ANA_DWORD, 4, kConfirmedcont);
    run.gap += 4;
    return;
  }
  if (run.underreloc(i)) {
    ++run.gap;
    return;
  }
  if (Pointertable(run) || Filler(run) || Countedstring(run) || Unicodetext(run)) return;
  const int score = Codescore(run, i);
  switch (Text(run, score)) {
    case Textverdict::Marked: return;
    case Textverdict::Seed: Pushguess(run); return;
    case Textverdict::None: break;
  }
  if (score < kNotcode) {
    Pushguess(run);
    return;
  }
  if (!run.relocated && uint64_t{i} + 4 <= run.codesize && Unanalysed(run, i, 4) && Pointsintomodule(run, i)) {
    Plaindword(run, i);
    run.gap += 4;
    return;
  }
  run.map[i] = ANA_BYTE;
  ++run.gap;
}
