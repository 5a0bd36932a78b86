#include "analysis/names/nametable.h"

#include <cstring>

#include "analysis/names/store.h"
#include "analysis/names/textindex.h"
#include "analysis/names/typeindex.h"
#include "base/text.h"

int Createnametable(void) {
  Destroynametable();
  Buffer<Nameentry> entries(NAMES_INITIALENTRIES);
  Bytebuffer pool(NAMES_INITIALPOOL);
  if (!entries || !pool) return -1;
  gNames.entries = std::move(entries);
  gNames.pool = std::move(pool);
  gNames.created = true;
  return 0;
}

void Destroynametable(void) {
  gNames = {};
  Allnameschanged();
}

int32_t Findnameindex(uint32_t address) {
  int32_t low = 0;
  int32_t high = gNames.count;
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    const uint32_t here = gNames.entries[middle].address;
    if (address < here) {
      high = middle;
    } else if (address > here) {
      low = middle + 1;
    } else {
      int32_t first = middle;
      while (first > 0 && gNames.entries[first - 1].address == address) --first;
      return first;
    }
  }
  return low;
}

int Comparenameentries(const void* first, const void* second) {
  const auto* left = static_cast<const Nameentry*>(first);
  const auto* right = static_cast<const Nameentry*>(second);
  if (left->address != right->address) return left->address < right->address ? -1 : 1;
  if (left->type != right->type) return left->type < right->type ? -1 : 1;
  return 0;
}

std::span<const Nameentry> Nameentries() {
  return {gNames.entries.data(), static_cast<size_t>(gNames.created ? gNames.count : 0)};
}

std::string_view Nametext(const Nameentry& entry) { return Textat(entry.textoffset); }

int Insertname(uint32_t address, int type, const char* text) {
  if (!Isvalidname(address, type) || !text) return -1;
  char demangled[TEXTLEN];
  return Storename(address, type, Demangledform(text, type, demangled));
}

int Findname(uint32_t address, int type, char* name) {
  Clearwalk();
  if (name) name[0] = '\0';
  if (!Isvalidname(address, type)) return 0;
  int32_t position = Findnameindex(address);
  gNames.walktype = type;
  int length = 0;
  for (; position < gNames.count && gNames.entries[position].address == address; ++position) {
    const Nameentry& entry = gNames.entries[position];
    if (entry.type < type) continue;
    if (entry.type == type) length = Copystoredtext(entry.textoffset, name);
    ++position;
    break;
  }
  gNames.walkposition = position;
  return length;
}

uint32_t Findnextname(char* name) {
  if (gNames.walkposition < 0 || gNames.walktype == NAMETYPE_NONE || gNames.walktype == NAMETYPE_ANY) return 0;
  if (name) name[0] = '\0';
  const int32_t found = Findnextoftype(gNames.walkposition, gNames.walktype);
  if (found >= gNames.count) {
    gNames.walkposition = gNames.count;
    return 0;
  }
  gNames.walkposition = found + 1;
  Copystoredtext(gNames.entries[found].textoffset, name);
  return gNames.entries[found].address;
}

int Findlabel(uint32_t address, char* name) {
  if (name) name[0] = '\0';
  if (address == 0 || !gNames.created) return 0;
  for (int32_t position = Findnameindex(address);
       position < gNames.count && gNames.entries[position].address == address; ++position) {
    const Nameentry& entry = gNames.entries[position];
    if (entry.type > NAMETYPE_LASTLABEL) break;
    if (!Islabeltype(entry.type)) continue;
    Copystoredtext(entry.textoffset, name);
    return entry.type;
  }
  return 0;
}

int Findlabelbyname(const char* name, uint32_t* address, uint32_t start, uint32_t end) {
  uint32_t found = 0;
  const int type = name && *name && gNames.created ? Findlabeltext(name, start, end, found) : 0;
  if (address) *address = found;
  return type;
}

uint32_t Findimportbyname(const char* name, uint32_t start, uint32_t end) {
  if (!name || !*name || start >= end || !gNames.created) return 0;
  const std::string_view text(name);
  const bool wholename = text.substr(0, 10).find('.') != std::string_view::npos;
  return Findimporttext(text, wholename, start, end);
}

int Deletenamerange(uint32_t start, uint32_t end, int type) {
  Clearwalk();
  if (!gNames.created || type == NAMETYPE_NONE) return 0;
  Nameentry* const entries = gNames.entries.data();
  const int32_t first = Findnameindex(start);
  int32_t kept = first;
  int32_t position = first;
  for (; position < gNames.count && entries[position].address < end; ++position) {
    const Nameentry& entry = entries[position];
    if (type != NAMETYPE_ANY && entry.type != type) {
      entries[kept++] = entry;
    } else if (Islabeltype(entry.type)) {
      Labelremoved(entry.address, entry.type, Textat(entry.textoffset));
    }
  }
  const int32_t removed = position - kept;
  if (removed == 0) return 0;
  std::memmove(entries + kept, entries + position, (gNames.count - position) * sizeof(Nameentry));
  gNames.count -= removed;
  gNames.deadtexts += removed;
  Namesremoved(start, end, type);
  return removed;
}
