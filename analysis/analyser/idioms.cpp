#include "analysis/analyser/idioms.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/analyser/following.h"
#include "analysis/records/jumpreferences.h"
#include "base/bytes.h"
#include "base/text.h"
#include "codec/walk/codebytes.h"
#include "engine/settings/options.h"
#include "karveth/disasm.h"
#include "karveth/names.h"
#include "karveth/texthelpers.h"

namespace {

constexpr uint32_t kInlinetextmin = 4;
constexpr uint32_t kInlinetextmax = 256;
constexpr int kInlinetextshown = 240;
constexpr size_t kCommentprefix = 13;  // characters that tell one table comment from another

uint32_t Modulerelative(const Analysisrun& run, uint32_t offset) { return run.codebase + offset - run.module->base; }

// Writes the table comment, or appends " and other places" to a different one of the same family already there.
void Tablecomment(const Analysisrun& run, uint32_t offset, const std::string& comment, std::string_view family) {
  const uint32_t address = run.codebase + offset;
  char existing[TEXTLEN];
  const int length = Findname(address, NAMETYPE_ANALYSERCOMMENT, existing);
  if (length >= static_cast<int>(kCommentprefix) && std::string_view(existing).starts_with(family)) {
    if (comment != existing && !std::string_view(existing).ends_with(" and other places"))
      Insertname(address, NAMETYPE_ANALYSERCOMMENT, (std::string(existing) + " and other places").c_str());
    return;
  }
  Insertname(address, NAMETYPE_ANALYSERCOMMENT, comment.c_str());
}

std::string Formatted(const char* format, const char* word, uint32_t offset) {
  char text[TEXTLEN];
  std::snprintf(text, sizeof text, format, word, offset);
  return text;
}

bool Goodentry(const Analysisrun& run, uint32_t entry) {
  if (uint64_t{entry} + 4 > run.codesize) return false;
  for (uint32_t k = 0; k < 4; ++k) {
    const uint8_t mapbyte = run.map[entry + k];
    const uint8_t type = mapbyte & ANA_TYPEMASK;
    if (Isdestination(mapbyte)) return false;
    if ((mapbyte & ANA_CONFIRMED) && (Iscommandstart(mapbyte) || type == ANA_CODECONT)) return false;
  }
  const uint32_t value = run.dword(entry);
  if (!run.insideaddress(value)) return false;
  if (run.relocated && !run.relocstart(entry)) return false;
  const uint32_t destination = value - run.codebase;
  const uint8_t mapbyte = run.map[destination];
  return !((mapbyte & ANA_CONFIRMED) && !Iscommandstart(mapbyte) && (mapbyte & ANA_TYPEMASK) != ANA_CODECONT);
}

void Marktableentry(Analysisrun& run, uint32_t entry) {
  Markitem(run, entry, kConfirmed | ANA_DWORD, 4, kConfirmed | ANA_DATACONT);
  run.marks[entry] |= MARK_TABLEENTRY;
}

void Markindextable(Analysisrun& run, uint32_t firstentry, uint32_t lower, uint32_t limit) {
  if (!run.insideaddress(run.indextable)) return;
  const uint32_t base = run.indextable - run.codebase;
  uint32_t count = 0;
  for (uint32_t at = base; at < run.codesize; ++at, ++count) {
    const uint8_t value = run.copy[at];
    if (value < lower || value >= limit || run.underreloc(at)) break;
    const uint8_t mapbyte = run.map[at];
    static constexpr uint8_t kAllowed[] = {kConfirmed | ANA_BYTE, kConfirmed | ANA_ASCII,
                                           kConfirmed | ANA_UNICODE, kConfirmed | ANA_DATACONT};
    if ((mapbyte & ANA_CONFIRMED) && std::memchr(kAllowed, mapbyte, sizeof kAllowed) == nullptr) break;
  }
  if (count < limit) return;
  char text[TEXTLEN];
  std::snprintf(text, sizeof text, "Index table to switch <+%08X>", Modulerelative(run, firstentry));
  Insertname(run.codebase + base, NAMETYPE_ANALYSERCOMMENT, text);
  for (uint32_t k = 0; k < count; ++k) run.map[base + k] = kConfirmed | ANA_INDEXBYTE;
}

void Followswitchentry(Analysisrun& run, uint32_t jump, uint32_t entry) {
  Marktableentry(run, entry);
  const uint32_t destination = run.dword(entry) - run.codebase;
  Addjumpdestination(run, jump, destination, JREF_SWITCH);
  run.pushseed(destination);
}

// Walks a table in one direction; the entries walked and the good ones, a skipped first entry included in walked.
struct Tablewalk {
  uint32_t walked = 0;
  uint32_t good = 0;
  bool skippedfirst = false;
  uint32_t firstused = 0;
};

}  // namespace

bool Followinlinetext(Analysisrun& run, uint32_t call, const Disasmresult& commented) {
  if (!gDecodetricks || !run.insideaddress(commented.destination)) return false;
  const uint32_t length = run.length(call);
  const uint32_t textstart = call + length;
  const uint32_t destination = commented.destination - run.codebase;
  if (destination < textstart + kInlinetextmin || destination > textstart + kInlinetextmax) return false;
  if (uint64_t{destination} + 4 >= run.codesize) return false;
  if (run.copy[destination - 1] != 0 || Hasprologue(run, destination)) return false;
  for (uint32_t k = textstart; k + 1 < destination; ++k) {
    const uint8_t byte = run.copy[k];
    if (!IstextA(byte) || byte == kReturnimmediate || byte == kReturn || run.underreloc(k) || run.confirmed(k))
      return false;
  }
  run.marks[call] = (run.marks[call] & ~MARK_KINDMASK) | KIND_JUMP;
  char text[TEXTLEN];
  std::snprintf(text, sizeof text, "PUSH ASCII \"%.*s\"", kInlinetextshown,
                reinterpret_cast<const char*>(&run.copy[textstart]));
  Insertname(run.codebase + call, NAMETYPE_ANALYSERCOMMENT, text);
  Marktext(run, textstart, destination - textstart, kConfirmed | ANA_ASCII, kConfirmed | ANA_DATACONT);
  Addjumpdestination(run, call, destination, JREF_JUMP);
  run.pushseed(destination);
  return true;
}

void Followcalltable(Analysisrun& run, uint32_t call, uint32_t table) {
  uint32_t good = 0;
  for (uint32_t entry = table; uint64_t{entry} + 4 <= run.codesize && Goodentry(run, entry); entry += 4, ++good) {
    Marktableentry(run, entry);
    const uint32_t destination = run.dword(entry) - run.codebase;
    Addjumpreference(run.module, JREF_CALL, call, destination);
    if (!run.hinted(destination)) run.map[destination] = (run.map[destination] & ANA_CONFIRMED) | ANA_CALLDEST;
    run.pushseed(destination);
  }
  if (good >= 2)
    Tablecomment(run, table, Formatted("Call switch table %sused at <+%08X>", "", Modulerelative(run, call)),
                 "Call switch ");
  if (run.indextable != 0) Markindextable(run, table, 0, good);
  run.indextable = 0;
}

void Followswitchtable(Analysisrun& run, uint32_t jump, uint32_t table) {
  Tablewalk forward;
  for (uint32_t entry = table; uint64_t{entry} + 4 <= run.codesize; entry += 4, ++forward.walked) {
    if (!Goodentry(run, entry)) {
      if (entry != table) break;
      forward.skippedfirst = true;
      continue;
    }
    if (forward.good++ == 0) forward.firstused = entry;
    Followswitchentry(run, jump, entry);
  }
  const uint32_t jumpoffset = Modulerelative(run, jump);
  if (forward.good >= 2) {
    const char* based = forward.skippedfirst ? "(1-based) " : "";
    Tablecomment(run, forward.firstused, Formatted("Switch table %sused at <+%08X>", based, jumpoffset),
                 "Switch table");
    if (run.indextable != 0) Markindextable(run, forward.firstused, forward.skippedfirst ? 1 : 0, forward.walked);
    run.indextable = 0;
    return;
  }
  Tablewalk backward;
  uint32_t lowest = table;
  for (int64_t entry = table; entry >= 0; entry -= 4) {
    const uint32_t at = static_cast<uint32_t>(entry);
    if (!Goodentry(run, at)) {
      if (at != table) break;
      backward.skippedfirst = true;
      continue;
    }
    ++backward.good;
    lowest = at;
    Followswitchentry(run, jump, at);
  }
  if (backward.good >= 2) {
    const char* based = backward.skippedfirst ? ", -1-based" : "";
    Tablecomment(run, lowest, Formatted("Switch table (reverse%s) used at <+%08X>", based, jumpoffset),
                 "Switch table");
  }
  run.indextable = 0;
}

void Findhandlerinstallation(Analysisrun& run, uint32_t offset) {
  static constexpr uint8_t kInstall[] = {0x64, 0x89, 0x25, 0, 0, 0, 0};    // MOV FS:[0],ESP
  static constexpr uint8_t kPushchain[] = {0x64, 0xFF, 0x35, 0, 0, 0, 0};  // PUSH DWORD FS:[0]
  static constexpr uint8_t kLoadchain[] = {0x64, 0xA1, 0, 0, 0, 0, 0x50};  // MOV EAX,FS:[0]; PUSH EAX
  constexpr uint32_t kPushlength = 5;                                      // PUSH imm32, the handler
  constexpr uint32_t kPushback = kPushlength + sizeof kPushchain;          // the handler's PUSH before the installation
  if (uint64_t{offset} + sizeof kInstall > run.codesize || offset < kPushback) return;
  if (std::memcmp(&run.copy[offset], kInstall, sizeof kInstall) != 0) return;
  const uint32_t push = offset - kPushback;
  if (!Iscommandstart(run.map[push]) || run.copy[push] != kPushimmediate) return;
  const uint8_t* between = &run.copy[push + kPushlength];
  if (std::memcmp(between, kPushchain, sizeof kPushchain) != 0 &&
      std::memcmp(between, kLoadchain, sizeof kLoadchain) != 0)
    return;
  Insertname(run.codebase + push, NAMETYPE_ANALYSERCOMMENT, "SE handler installation");
  const uint32_t handler = run.dword(push + 1);
  Insertname(handler, NAMETYPE_ANALYSERCOMMENT, "Structured exception handler");
  if (!run.insideaddress(handler)) return;
  const uint32_t target = handler - run.codebase;
  if (!run.hinted(target)) run.map[target] = (run.map[target] & ANA_CONFIRMED) | ANA_CALLDEST;
  run.pushseed(target);
}
