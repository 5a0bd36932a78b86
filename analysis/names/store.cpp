#include "analysis/names/store.h"

#include <algorithm>
#include <cstring>

#include "analysis/names/nametable.h"
#include "analysis/names/textindex.h"
#include "analysis/names/typeindex.h"
#include "base/text.h"
#include "engine/settings/options.h"
#include "karveth/messages.h"

Namestore gNames;

std::string_view Storabletext(const char* text) {
  const std::string_view whole(text);
  return whole.substr(0, std::min<size_t>(whole.size(), TEXTLEN - 1));
}

bool Isvalidname(uint32_t address, int type) {
  return gNames.created && address != 0 && type != NAMETYPE_NONE && type != NAMETYPE_ANY;
}

bool Islabeltype(int type) { return type >= NAMETYPE_FIRSTLABEL && type <= NAMETYPE_LASTLABEL; }

std::string_view Textat(uint32_t offset) { return reinterpret_cast<const char*>(gNames.pool.data() + offset); }

int Copystoredtext(uint32_t offset, char* buffer) {
  const std::string_view text = Textat(offset);
  if (buffer) Copytext(Textspan(buffer), text);
  return static_cast<int>(text.size());
}

int32_t Findnameposition(uint32_t address, int type) {
  int32_t position = Findnameindex(address);
  while (position < gNames.count && gNames.entries[position].address == address &&
         gNames.entries[position].type < type) {
    ++position;
  }
  return position;
}

bool Isnameat(int32_t position, uint32_t address, int type) {
  return position < gNames.count && gNames.entries[position].address == address &&
         gNames.entries[position].type == type;
}

namespace {

// Copies the texts of all entries, in table order, then those of the quick names, in their order, into `pool`, so
// that a quick name still follows every table text (which merging relies on) and the pool is left without gaps.
uint32_t Copylivetexts(Bytebuffer& pool) {
  uint32_t used = 0;
  const auto copy = [&](Nameentry& entry) {
    const std::string_view text = Textat(entry.textoffset);
    std::memcpy(pool.data() + used, text.data(), text.size() + 1);
    entry.textoffset = used;
    used += static_cast<uint32_t>(text.size() + 1);
  };
  for (int32_t index = 0; index < gNames.count; ++index) copy(gNames.entries[index]);
  for (int32_t index = 0; index < gNames.quickcount; ++index) copy(gNames.quick[index]);
  return used;
}

}  // namespace

bool Makepoolroom() {
  if (gNames.used + NAMES_TEXTROOM < gNames.pool.size()) return true;
  const bool mustcompact = gNames.deadtexts > NAMES_DEADTEXTLIMIT || gNames.pool.size() > NAMES_POOLGROWTHLIMIT;
  Bytebuffer pool(mustcompact ? gNames.pool.size() : uint64_t{gNames.pool.size()} * 2);
  if (!pool) return false;
  gNames.used = Copylivetexts(pool);
  gNames.pool = std::move(pool);
  gNames.deadtexts = 0;
  return gNames.used + NAMES_TEXTROOM < gNames.pool.size();
}

bool Doublepool() { return gNames.pool.resize(uint64_t{gNames.pool.size()} * 2); }

uint32_t Appendtext(std::string_view text) {
  const uint32_t offset = gNames.used;
  std::memcpy(gNames.pool.data() + offset, text.data(), text.size());
  gNames.pool[offset + text.size()] = 0;
  gNames.used += static_cast<uint32_t>(text.size() + 1);
  return offset;
}

namespace {

bool Growentries() {
  if (gNames.count < static_cast<int32_t>(gNames.entries.size())) return true;
  if (gNames.entries.size() >= NAMES_ENTRYGROWTHLIMIT) return false;
  return gNames.entries.resize(uint64_t{gNames.entries.size()} * 2);
}

bool Fitsinpool(size_t bytes) { return gNames.used + bytes < gNames.pool.size(); }

}  // namespace

int Storename(uint32_t address, int type, std::string_view text) {
  // Either may fail and leave room enough all the same; the checks below decide.
  (void)Growentries();
  (void)Makepoolroom();

  const size_t bytes = text.empty() ? 0 : text.size() + 1;
  const int32_t position = Findnameposition(address, type);
  Nameentry* const entries = gNames.entries.data();
  if (Isnameat(position, address, type)) {
    const std::string_view oldtext = Textat(entries[position].textoffset);
    if (text.empty()) {
      std::memmove(entries + position, entries + position + 1, (gNames.count - position - 1) * sizeof(Nameentry));
      --gNames.count;
      ++gNames.deadtexts;
      Nameremoved(address, type, oldtext);
    } else if (Fitsinpool(bytes)) {
      entries[position].textoffset = Appendtext(text);
      ++gNames.deadtexts;
      Nametextchanged(address, type, oldtext, text);
    } else {
      Reportfull();
      return -1;
    }
  } else if (!text.empty()) {
    if (gNames.count >= static_cast<int32_t>(gNames.entries.size()) || !Fitsinpool(bytes)) {
      Reportfull();
      return -1;
    }
    std::memmove(entries + position + 1, entries + position, (gNames.count - position) * sizeof(Nameentry));
    entries[position] = {address, Appendtext(text), type};
    ++gNames.count;
    Nameadded(address, type, text);
  }
  Clearwalk();
  return 0;
}

std::string_view Demangledform(const char* text, int type, char (&buffer)[TEXTLEN]) {
  const bool demangled = type == NAMETYPE_EXPORT || type == NAMETYPE_IMPORT || type == NAMETYPE_LIBRARY ||
                         type == NAMETYPE_DEBUGSTRING || type == NAMETYPE_IMPLIBORDINAL;
  if (demangled && gDemangle && Demanglename(text, type, buffer) > 0) return buffer;
  return Storabletext(text);
}

void Clearwalk() {
  gNames.walkposition = -1;
  gNames.walktype = NAMETYPE_NONE;
}

void Reportfull() {
  if (gNames.fullreported) return;
  gNames.fullreported = true;
  Error("Table of names is full, some data will be lost!");
}

void Nameadded(uint32_t address, int type, std::string_view text) {
  Typeindexadd(address, type);
  if (Islabeltype(type)) Textindexadd(address, type, text);
}

void Nameremoved(uint32_t address, int type, std::string_view text) {
  Typeindexremove(address, type);
  if (Islabeltype(type)) Textindexremove(address, type, text);
}

void Nametextchanged(uint32_t address, int type, std::string_view oldtext, std::string_view newtext) {
  if (!Islabeltype(type)) return;
  Textindexremove(address, type, oldtext);
  Textindexadd(address, type, newtext);
}

void Namesremoved(uint32_t start, uint32_t end, int type) { Typeindexremoverange(start, end, type); }

void Labelremoved(uint32_t address, int type, std::string_view text) { Textindexremove(address, type, text); }

void Namesmerged(int type) {
  Invalidatetypeindex(type);
  if (Islabeltype(type)) Invalidatetextindex();
}

void Allnameschanged() {
  Resettypeindexes();
  Invalidatetextindex();
}
