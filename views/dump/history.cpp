#include "views/dump/history.h"

#include <algorithm>
#include <array>

#include "karveth/memory.h"
#include "views/dump/dumptype.h"
#include "views/dump/navigation.h"

namespace {

struct Dumphistory {
  std::array<Dumpplace, DUMPHISTORY_SIZE> places{};
  int count = 0;
  int position = 0;  // places before it lie back, places from it on lie forward
};
Dumphistory gHistory;

Dumpplace Placeof(const Dumpdescriptor& d) { return {Dumpdisplaycode(d.dumptype), d.firstaddr, d.selstart, d.selend}; }

}  // namespace

void Cleardumphistory() { gHistory = {}; }

void Adddumphistory(Dumpdescriptor* dump) {
  if (!dump || dump->size == 0) return;
  Dumphistory& h = gHistory;
  const Dumpplace place = Placeof(*dump);
  if (h.position > 0) {
    Dumpplace& previous = h.places[static_cast<size_t>(h.position - 1)];
    if (previous.type == place.type && previous.firstaddr == place.firstaddr) {
      previous.selstart = place.selstart;
      previous.selend = place.selend;
      return;
    }
  }
  if (h.position == DUMPHISTORY_SIZE) {
    std::copy(h.places.begin() + 1, h.places.end(), h.places.begin());
    --h.position;
  }
  h.places[static_cast<size_t>(h.position++)] = place;
  h.count = h.position;
}

std::optional<Dumpplace> Dumphistoryback(Dumpdescriptor& dump) {
  Dumphistory& h = gHistory;
  if (h.position == h.count) Adddumphistory(&dump);
  if (h.position < 2) return std::nullopt;
  --h.position;
  return h.places[static_cast<size_t>(h.position - 1)];
}

std::optional<Dumpplace> Dumphistoryforward() {
  Dumphistory& h = gHistory;
  if (h.position >= h.count) return std::nullopt;
  return h.places[static_cast<size_t>(h.position++)];
}

bool Restoredumpplace(Dumpdescriptor& dump, const Dumpplace& place) {
  const Memoryblock* block = Findmemory(place.firstaddr);
  if (!block || place.firstaddr > uint64_t{block->base} + block->size) return false;
  if (place.type != Dumpdisplaycode(dump.dumptype)) Setdumptype(&dump, place.type);
  const bool inblock = place.firstaddr >= dump.base && place.firstaddr < Dumpend(dump);
  if (inblock) dump.firstaddr = place.firstaddr;
  const bool selectioninblock =
      place.selstart >= dump.base && place.selend <= Dumpend(dump) && place.selstart <= place.selend;
  if (inblock && selectioninblock) {
    dump.selstart = place.selstart;
    dump.selend = place.selend;
  } else {
    dump.selstart = dump.selend = place.firstaddr;
  }
  return true;
}

int Dumphistorycount() { return gHistory.count; }
int Dumphistoryposition() { return gHistory.position; }
std::optional<Dumpplace> Dumphistoryentry(int index) {
  if (index < 0 || index >= gHistory.count) return std::nullopt;
  return gHistory.places[static_cast<size_t>(index)];
}
