#include "codec/commands/commandindex.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "codec/commands/commandtable.h"
#include "codec/walk/codebytes.h"

namespace {

// Buckets 0-255 hold the rows for a first byte other than 0F; 256-511 those for 0F and a second byte.
constexpr int kOnebytebuckets = kBytevalues;
constexpr int kTwobytebuckets = kBytevalues;
constexpr int kBuckets = kOnebytebuckets + kTwobytebuckets;

bool Bytematches(uint32_t mask, uint32_t code, int shift, uint32_t value) {
  return ((value ^ (code >> shift)) & (mask >> shift) & 0xFF) == 0;
}

struct Commandindex {
  std::array<uint16_t, kBuckets + 1> start{};
  std::array<uint16_t, 8192> rows{};
};

Commandindex Buildindex() {
  Commandindex index;
  std::array<uint16_t, kBuckets> count{};
  // Two passes over the same loops: count the rows of each bucket, then place them in table order.
  for (int pass = 0; pass < 2; pass++) {
    std::array<uint16_t, kBuckets> next{};
    if (pass == 1) {
      for (int bucket = 0; bucket < kBuckets; bucket++) {
        index.start[bucket + 1] = static_cast<uint16_t>(index.start[bucket] + count[bucket]);
        if (index.start[bucket + 1] > index.rows.size()) std::abort();  // the table outgrew the index
        next[bucket] = index.start[bucket];
      }
    }
    for (int row = 0; row < kCommandrows; row++) {
      const Opcodeentry& entry = gCommandtable[row];
      for (uint32_t first = 0; first < kBytevalues; first++) {
        if (!Bytematches(entry.mask, entry.code, 0, first)) continue;
        if (first != kTwobyteescape) {
          if (pass == 0)
            count[first]++;
          else
            index.rows[next[first]++] = static_cast<uint16_t>(row);
          continue;
        }
        for (uint32_t second = 0; second < kBytevalues; second++) {
          if (!Bytematches(entry.mask, entry.code, 8, second)) continue;
          const int bucket = kOnebytebuckets + static_cast<int>(second);
          if (pass == 0)
            count[bucket]++;
          else
            index.rows[next[bucket]++] = static_cast<uint16_t>(row);
        }
      }
    }
  }
  return index;
}

const Commandindex& Index() {
  static const Commandindex index = Buildindex();
  return index;
}

struct Spelling {
  std::string text;  // upper case
  uint16_t row;
};

// Calls `add` with every spelling of a row name.
template <typename Add>
void Spellingsof(std::string_view name, Add add) {
  const bool sized = !name.empty() && (name[0] == '&' || name[0] == '$');
  if (sized)
    name.remove_prefix(1);
  else if (name.find(':') != std::string_view::npos)
    return;
  while (!name.empty()) {
    const size_t comma = name.find(',');
    std::string_view alias = name.substr(0, comma);
    name = comma == std::string_view::npos ? std::string_view() : name.substr(comma + 1);
    while (!alias.empty()) {
      const size_t colon = alias.find(':');
      const std::string_view form = alias.substr(0, colon);
      alias = colon == std::string_view::npos ? std::string_view() : alias.substr(colon + 1);
      const size_t star = form.find('*');
      if (star == std::string_view::npos) {
        add(std::string(form));
        continue;
      }
      for (const char* letter : {"", "W", "D"})
        add(std::string(form.substr(0, star)) + letter + std::string(form.substr(star + 1)));
    }
  }
}

struct Spellingindex {
  std::vector<Spelling> spellings;  // sorted by text, then row
  std::vector<uint16_t> rows;       // the rows of `spellings` in the same order
};

Spellingindex Buildspellings() {
  Spellingindex index;
  for (int row = 0; row < kCommandrows; row++)
    Spellingsof(gCommandtable[row].name, [&](std::string text) {
      for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
      const auto same = [&](const Spelling& s) { return s.text == text && s.row == row; };
      if (std::none_of(index.spellings.begin(), index.spellings.end(), same))
        index.spellings.push_back({std::move(text), static_cast<uint16_t>(row)});
    });
  std::stable_sort(index.spellings.begin(), index.spellings.end(),
                   [](const Spelling& a, const Spelling& b) { return a.text < b.text; });
  for (const Spelling& spelling : index.spellings) index.rows.push_back(spelling.row);
  return index;
}

const Spellingindex& Spellings() {
  static const Spellingindex index = Buildspellings();
  return index;
}

}  // namespace

std::span<const uint16_t> Rowsspelled(std::string_view mnemonic) {
  const Spellingindex& index = Spellings();
  std::string key(mnemonic);
  for (char& c : key) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  const auto less = [](const Spelling& s, const std::string& text) { return s.text < text; };
  const auto first = std::lower_bound(index.spellings.begin(), index.spellings.end(), key, less);
  auto last = first;
  while (last != index.spellings.end() && last->text == key) last++;
  const size_t from = static_cast<size_t>(first - index.spellings.begin());
  return {index.rows.data() + from, static_cast<size_t>(last - first)};
}

std::span<const uint16_t> Candidaterows(uint32_t matchword) {
  const Commandindex& index = Index();
  const uint32_t first = matchword & 0xFF;
  const uint32_t bucket = first == kTwobyteescape ? kOnebytebuckets + ((matchword >> 8) & 0xFF) : first;
  return {index.rows.data() + index.start[bucket], static_cast<size_t>(index.start[bucket + 1] - index.start[bucket])};
}
