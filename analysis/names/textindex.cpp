#include "analysis/names/textindex.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <span>
#include <utility>

#include "analysis/names/nametable.h"
#include "analysis/names/store.h"

namespace {

// The names of one hash table: chains of nodes hanging from buckets by the hash of their text.
struct Textnode {
  uint32_t hash;
  uint32_t address;
  int32_t type;
  int32_t next;  // the next node of the chain, or of the free list; -1 ends it
};

struct Texttable {
  Buffer<int32_t> buckets;  // the first node of each chain, -1 none; a power of two of them
  Buffer<Textnode> nodes;
  int32_t nodecount = 0;  // nodes ever used
  int32_t freenodes = -1;
  int32_t live = 0;
};

struct Textindex {
  bool valid = false;
  Texttable labels;     // every label by its whole text
  Texttable functions;  // every import with a module part, by the text after its first '.'
};

Textindex gTextindex;

uint32_t Hashtext(std::string_view text) {
  uint32_t hash = 2166136261u;
  for (const char c : text) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  return hash;
}

// The function part of an import name: what follows its first '.'.
std::optional<std::string_view> Functionpart(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  return name.substr(dot + 1);
}

int32_t& Chain(Texttable& table, uint32_t hash) { return table.buckets[hash & (table.buckets.size() - 1)]; }

bool Rehash(Texttable& table, uint64_t bucketcount) {
  Buffer<int32_t> buckets(bucketcount);
  if (!buckets) return false;
  std::fill(buckets.begin(), buckets.end(), -1);
  table.buckets = std::move(buckets);
  // Live nodes are those that no free-list walk reaches; mark them by the free list first.
  Buffer<uint8_t> isfree(table.nodecount);
  if (!isfree) return false;
  for (int32_t node = table.freenodes; node >= 0; node = table.nodes[node].next) isfree[node] = 1;
  for (int32_t node = 0; node < table.nodecount; ++node) {
    if (isfree[node]) continue;
    int32_t& head = Chain(table, table.nodes[node].hash);
    table.nodes[node].next = head;
    head = node;
  }
  return true;
}

bool Add(Texttable& table, uint32_t hash, uint32_t address, int type) {
  if (uint64_t(table.live) * 2 >= table.buckets.size() &&
      !Rehash(table, std::bit_ceil(uint64_t(table.live) * 4 + 64))) {
    return false;
  }
  int32_t node = table.freenodes;
  if (node >= 0) {
    table.freenodes = table.nodes[node].next;
  } else {
    if (table.nodecount == static_cast<int32_t>(table.nodes.size()) &&
        !table.nodes.resize(uint64_t(table.nodes.size()) * 2 + 64)) {
      return false;
    }
    node = table.nodecount++;
  }
  int32_t& head = Chain(table, hash);
  table.nodes[node] = {hash, address, type, head};
  head = node;
  ++table.live;
  return true;
}

void Remove(Texttable& table, uint32_t hash, uint32_t address, int type) {
  if (table.buckets.empty()) return;
  for (int32_t* link = &Chain(table, hash); *link >= 0; link = &table.nodes[*link].next) {
    Textnode& node = table.nodes[*link];
    if (node.address != address || node.type != type) continue;
    const int32_t removed = *link;
    *link = node.next;
    node.next = table.freenodes;
    table.freenodes = removed;
    --table.live;
    return;
  }
}

bool Addname(Textindex& index, uint32_t address, int type, std::string_view text) {
  if (!Add(index.labels, Hashtext(text), address, type)) return false;
  if (type != NAMETYPE_IMPORT) return true;
  const auto function = Functionpart(text);
  return !function || Add(index.functions, Hashtext(*function), address, type);
}

bool Build() {
  Textindex index;
  index.valid = true;
  for (const Nameentry& entry : Nameentries()) {
    if (Islabeltype(entry.type) && !Addname(index, entry.address, entry.type, Textat(entry.textoffset))) return false;
  }
  gTextindex = std::move(index);
  return true;
}

bool Ready() { return gTextindex.valid || Build(); }

std::string_view Storedtext(uint32_t address, int type) {
  const int32_t position = Findnameposition(address, type);
  return Isnameat(position, address, type) ? Textat(gNames.entries[position].textoffset) : std::string_view();
}

// The node of the chain of `key` in [start, end), lowest by address and then type, for which `matches` holds.
template <typename Matches>
const Textnode* Search(Texttable& table, std::string_view key, uint32_t start, uint32_t end, Matches matches) {
  if (table.buckets.empty()) return nullptr;
  const uint32_t hash = Hashtext(key);
  const Textnode* best = nullptr;
  for (int32_t node = Chain(table, hash); node >= 0; node = table.nodes[node].next) {
    const Textnode& candidate = table.nodes[node];
    if (candidate.hash != hash || candidate.address < start || candidate.address >= end) continue;
    if (best && std::pair(best->address, best->type) < std::pair(candidate.address, candidate.type)) continue;
    if (matches(candidate)) best = &candidate;
  }
  return best;
}

// Without an index: the entries of the range in table order.
template <typename Matches>
const Nameentry* Scan(uint32_t start, uint32_t end, Matches matches) {
  const std::span<const Nameentry> entries = Nameentries();
  for (size_t position = Findnameindex(start); position < entries.size() && entries[position].address < end;
       ++position) {
    if (matches(entries[position])) return &entries[position];
  }
  return nullptr;
}

}  // namespace

void Invalidatetextindex() { gTextindex = {}; }

void Textindexadd(uint32_t address, int type, std::string_view text) {
  if (gTextindex.valid && !Addname(gTextindex, address, type, text)) Invalidatetextindex();
}

void Textindexremove(uint32_t address, int type, std::string_view text) {
  if (!gTextindex.valid) return;
  Remove(gTextindex.labels, Hashtext(text), address, type);
  if (type != NAMETYPE_IMPORT) return;
  if (const auto function = Functionpart(text)) Remove(gTextindex.functions, Hashtext(*function), address, type);
}

int Findlabeltext(std::string_view text, uint32_t start, uint32_t end, uint32_t& address) {
  address = 0;
  if (Ready()) {
    const Textnode* const found = Search(gTextindex.labels, text, start, end, [&](const Textnode& node) {
      return Storedtext(node.address, node.type) == text;
    });
    if (!found) return 0;
    address = found->address;
    return found->type;
  }
  const Nameentry* const found = Scan(
      start, end, [&](const Nameentry& entry) { return Islabeltype(entry.type) && Textat(entry.textoffset) == text; });
  if (!found) return 0;
  address = found->address;
  return found->type;
}

uint32_t Findimporttext(std::string_view text, bool wholename, uint32_t start, uint32_t end) {
  const auto same = [&](std::string_view name) { return wholename ? name == text : Functionpart(name) == text; };
  if (Ready()) {
    Texttable& table = wholename ? gTextindex.labels : gTextindex.functions;
    const Textnode* const found = Search(table, text, start, end, [&](const Textnode& node) {
      return node.type == NAMETYPE_IMPORT && same(Storedtext(node.address, node.type));
    });
    return found ? found->address : 0;
  }
  const Nameentry* const found = Scan(start, end, [&](const Nameentry& entry) {
    return entry.type == NAMETYPE_IMPORT && same(Textat(entry.textoffset));
  });
  return found ? found->address : 0;
}
