#include "analysis/names/textindex.h"

#include <algorithm>
#include <optional>
#include <span>
#include <tuple>
#include <utility>

#include "analysis/names/nametable.h"
#include "analysis/names/store.h"

namespace {

struct Textkey {
  uint32_t hash;
  uint32_t address;
  int32_t type;
  uint32_t textoffset;  // of the whole name

  auto order() const { return std::tie(hash, address, type); }
};

struct Textindex {
  bool valid = false;
  Buffer<Textkey> labels;     // every label by its whole text
  int32_t labelcount = 0;
  Buffer<Textkey> functions;  // every import that has a module part, by the text after its first '.'
  int32_t functioncount = 0;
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

bool Build() {
  int32_t labels = 0;
  int32_t functions = 0;
  for (const Nameentry& entry : Nameentries()) {
    if (!Islabeltype(entry.type)) continue;
    ++labels;
    functions += entry.type == NAMETYPE_IMPORT && Functionpart(Textat(entry.textoffset));
  }
  Textindex index;
  index.labels = Buffer<Textkey>(labels);
  index.functions = Buffer<Textkey>(functions);
  if (!index.labels || !index.functions) return false;
  for (const Nameentry& entry : Nameentries()) {
    if (!Islabeltype(entry.type)) continue;
    const std::string_view text = Textat(entry.textoffset);
    index.labels[index.labelcount++] = {Hashtext(text), entry.address, entry.type, entry.textoffset};
    if (entry.type != NAMETYPE_IMPORT) continue;
    if (const auto function = Functionpart(text)) {
      index.functions[index.functioncount++] = {Hashtext(*function), entry.address, entry.type, entry.textoffset};
    }
  }
  const auto byorder = [](const Textkey& left, const Textkey& right) { return left.order() < right.order(); };
  std::sort(index.labels.begin(), index.labels.end(), byorder);
  std::sort(index.functions.begin(), index.functions.end(), byorder);
  index.valid = true;
  gTextindex = std::move(index);
  return true;
}

bool Ready() { return gTextindex.valid || Build(); }

// The first key in [start, end) of the run with the hash of `text` for which `matches` holds.
template <typename Matches>
const Textkey* Search(std::span<const Textkey> keys, std::string_view text, uint32_t start, uint32_t end,
                      Matches matches) {
  const uint32_t hash = Hashtext(text);
  const auto below = [](const Textkey& key, std::pair<uint32_t, uint32_t> value) {
    return std::pair(key.hash, key.address) < value;
  };
  for (auto key = std::lower_bound(keys.begin(), keys.end(), std::pair(hash, start), below);
       key != keys.end() && key->hash == hash && key->address < end; ++key) {
    if (matches(*key)) return &*key;
  }
  return nullptr;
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

int Findlabeltext(std::string_view text, uint32_t start, uint32_t end, uint32_t& address) {
  address = 0;
  if (Ready()) {
    const Textkey* const found =
        Search(gTextindex.labels.span().first(gTextindex.labelcount), text, start, end,
               [&](const Textkey& key) { return Textat(key.textoffset) == text; });
    if (!found) return 0;
    address = found->address;
    return found->type;
  }
  const Nameentry* const found = Scan(start, end, [&](const Nameentry& entry) {
    return Islabeltype(entry.type) && Textat(entry.textoffset) == text;
  });
  if (!found) return 0;
  address = found->address;
  return found->type;
}

uint32_t Findimporttext(std::string_view text, bool wholename, uint32_t start, uint32_t end) {
  const auto same = [&](uint32_t textoffset) {
    return wholename ? Textat(textoffset) == text : Functionpart(Textat(textoffset)) == text;
  };
  if (Ready()) {
    const Textindex& index = gTextindex;
    const std::span<const Textkey> keys =
        wholename ? index.labels.span().first(index.labelcount) : index.functions.span().first(index.functioncount);
    const Textkey* const found = Search(keys, text, start, end, [&](const Textkey& key) {
      return key.type == NAMETYPE_IMPORT && same(key.textoffset);
    });
    return found ? found->address : 0;
  }
  const Nameentry* const found =
      Scan(start, end, [&](const Nameentry& entry) { return entry.type == NAMETYPE_IMPORT && same(entry.textoffset); });
  return found ? found->address : 0;
}
