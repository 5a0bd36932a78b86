// The rows of a Names window, rebuilt in one pass over the module's names, and their sort keys.
#include "analysis/namewindow/namelist.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/names/nametable.h"
#include "base/text.h"
#include "codec/known/known.h"
#include "engine/session/session.h"
#include "framework/sorteddata/sorteddata.h"
#include "framework/sorteddata/sortkeys.h"
#include "karveth/known.h"
#include "karveth/memory.h"
#include "karveth/names.h"
#include "karveth/session.h"

namespace {

struct Kind {
  int nametype;
  uint32_t bit;
  uint32_t number;  // the kind in the row key
};
constexpr Kind kKinds[] = {
    {NAMETYPE_LABEL, NAMELIST_USER, 0},
    {NAMETYPE_EXPORT, NAMELIST_EXPORT, 1},
    {NAMETYPE_IMPORT, NAMELIST_IMPORT, 2},
    {NAMETYPE_LIBRARY, NAMELIST_LIBRARY, 3},
};

const Kind* Kindoftype(int nametype) {
  for (const Kind& kind : kKinds)
    if (kind.nametype == nametype) return &kind;
  return nullptr;
}

bool Isknownfunction(uint32_t address) {
  return Findknownfunction(address, FINDKNOWN_SLOT, 0, nullptr) != nullptr ||
         Findknownfunction(address, FINDKNOWN_CODE, 0, nullptr) != nullptr;
}

void Sectionof(uint32_t address, char (&section)[8]) {
  std::memset(section, 0, sizeof section);
  if (const Memoryblock* block = Findmemory(address)) std::memcpy(section, block->sectionname, sizeof section);
}

template <typename Value>
int Order(Value a, Value b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

std::string_view Rowkey(const Namelistitem& row) {
  return Namekey(Rowname(row), (row.type & NAMELIST_KINDMASK) == NAMELIST_IMPORT);
}

// A row's key in upper case, so that the keys of a sort compare as bytes.
std::string Foldedrowkey(const Itemheader* item) {
  std::string key(Rowkey(*reinterpret_cast<const Namelistitem*>(item)));
  std::transform(key.begin(), key.end(), key.begin(), Toupper);
  return key;
}
Sortkeys<std::string> gNamekeys;

}  // namespace

int Nametypeof(uint32_t rowtype) {
  for (const Kind& kind : kKinds)
    if ((rowtype & NAMELIST_KINDMASK) == kind.bit) return kind.nametype;
  return NAMETYPE_NONE;
}

std::string_view Rowname(const Namelistitem& row) {
  const int type = Nametypeof(row.type);
  if (type == NAMETYPE_NONE) return {};
  const std::span<const Nameentry> entries = Nameentries();
  const auto found = std::lower_bound(entries.begin(), entries.end(), Nameentry{row.address, 0, type},
                                      [](const Nameentry& a, const Nameentry& b) {
                                        return Comparenameentries(&a, &b) < 0;
                                      });
  if (found == entries.end() || found->address != row.address || found->type != type) return {};
  return Nametext(*found);
}

std::string_view Namekey(std::string_view name, bool import) {
  const auto skipone = [&name](char c) {
    if (!name.empty() && name.front() == c) name.remove_prefix(1);
  };
  skipone('<');
  skipone('&');
  if (import) {
    const size_t dot = name.find('.');
    if (dot != std::string_view::npos) name.remove_prefix(dot);
  }
  skipone('.');
  skipone('@');
  while (!name.empty() && name.front() == '?') name.remove_prefix(1);
  while (!name.empty() && name.front() == '_') name.remove_prefix(1);
  return name;
}

bool Fillnamelist(Module& module) {
  Sorteddata& rows = module.nameswindow.rows;
  if (!rows.items) return false;
  // The selection stays on its name, which the rows made afresh may hold under another key.
  const auto* selected = static_cast<const Namelistitem*>(Getsortedbyselection(&rows, rows.selectedrow));
  const bool hadselection = selected != nullptr;
  const uint32_t selectedaddress = hadselection ? selected->address : 0;
  const uint32_t selectedkind = hadselection ? selected->type & NAMELIST_KINDMASK : 0;
  const bool allnames = &module == &gAllnames;
  // The rows are made afresh in address and kind order, so each is appended; in All names the key is the running
  // number, which cannot wrap as (address - base) * 4 would above 0x40000000.
  std::vector<Namelistitem> made;
  const std::span<const Nameentry> entries = Nameentries();
  const uint64_t end = uint64_t{module.base} + module.size;
  for (size_t k = static_cast<size_t>(Findnameindex(module.base)); k < entries.size() && entries[k].address < end; ++k) {
    const Kind* kind = Kindoftype(entries[k].type);
    if (!kind) continue;
    Namelistitem row{};
    row.address = entries[k].address;
    row.size = 1;
    row.type = kind->bit | ITEM_CONFIRMED | (allnames ? NAMELIST_ALLNAMES : 0);
    row.key = allnames ? 0 : (row.address - module.base) * 4 + kind->number;
    made.push_back(row);
  }
  // Keys of a module's rows follow its address order only when kinds at one address come in key order.
  std::stable_sort(made.begin(), made.end(),
                   [](const Namelistitem& a, const Namelistitem& b) {
                     return a.address != b.address ? a.address < b.address : a.key < b.key;
                   });
  // Asking the known-function database reads the debuggee; a row that stays keeps its answer.
  std::unordered_map<uint64_t, bool> known;
  for (const Namelistitem& row : std::span(static_cast<const Namelistitem*>(rows.items), static_cast<size_t>(rows.count)))
    known.emplace(uint64_t{row.address} << 32 | (row.type & NAMELIST_KINDMASK), (row.type & NAMELIST_KNOWN) != 0);
  uint32_t number = 0;
  for (Namelistitem& row : made) {
    if (allnames) row.key = number++;
    const auto kept = known.find(uint64_t{row.address} << 32 | (row.type & NAMELIST_KINDMASK));
    if (kept != known.end() ? kept->second : Isknownfunction(row.address)) row.type |= NAMELIST_KNOWN;
    Sectionof(row.address, row.section);
  }
  Deletesorteddatarange(&rows, 0, 0xFFFFFFFF);
  for (const Namelistitem& row : made) Addsorteddata(&rows, &row);
  for (int i = 0; i < rows.count; ++i) static_cast<Namelistitem*>(rows.items)[i].type &= ~uint32_t{ITEM_CONFIRMED};
  rows.selectedrow = -1;
  if (hadselection) {
    const auto same = std::find_if(made.begin(), made.end(), [&](const Namelistitem& row) {
      return row.address == selectedaddress && (row.type & NAMELIST_KINDMASK) == selectedkind;
    });
    if (same != made.end()) {
      rows.selectedstart = same->key;
      rows.selectedrow = Findsortedrow(&rows, same->key);
    }
  }
  module.namesoutdated = 0;
  return true;
}

int Comparenamelistitems(const Itemheader* first, const Itemheader* second, int criterion) {
  const auto& a = *reinterpret_cast<const Namelistitem*>(first);
  const auto& b = *reinterpret_cast<const Namelistitem*>(second);
  int order = 0;
  switch (criterion) {
    case NAMESORT_SECTION:
      order = Compareuppercase({a.section, strnlen(a.section, 8)}, {b.section, strnlen(b.section, 8)});
      break;
    case NAMESORT_TYPE: order = Order(a.type & NAMELIST_KINDMASK, b.type & NAMELIST_KINDMASK); break;
    case NAMESORT_NAME: order = gNamekeys.Compare(first, second, Foldedrowkey); break;
    default: break;
  }
  if (order == 0) order = Order(a.address, b.address);
  if (order == 0 && criterion == NAMESORT_ADDRESS) order = Order(a.type & NAMELIST_KINDMASK, b.type & NAMELIST_KINDMASK);
  return order;
}

int Findtypedname(Sorteddata& rows, std::string_view typed) {
  if (typed.empty()) return -1;
  Sortsorteddata(&rows, rows.criterion);
  for (int row = 0; row < rows.count; ++row) {
    const auto* item = static_cast<const Namelistitem*>(Getsortedbyselection(&rows, row));
    if (!item) continue;
    const std::string_view key = Rowkey(*item);
    if (key.size() >= typed.size() && Compareuppercase(key.substr(0, typed.size()), typed) == 0) return row;
  }
  return -1;
}
