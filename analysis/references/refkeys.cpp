#include "analysis/references/refkeys.h"

#include <algorithm>
#include <cctype>

#include "base/text.h"
#include "framework/sorteddata/sortkeys.h"
#include "karveth/disasm.h"
#include "karveth/platform.h"
#include "karveth/search.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"

char gReftext[256];
int32_t gReferencemode;

std::string_view Functionkey(std::string_view symbol) {
  for (const char skipped : {'<', '&', '.', '@'})
    if (!symbol.empty() && symbol.front() == skipped) symbol.remove_prefix(1);
  while (!symbol.empty() && symbol.front() == '?') symbol.remove_prefix(1);
  while (!symbol.empty() && symbol.front() == '_') symbol.remove_prefix(1);
  return symbol;
}

std::string Destinationsymbol(uint32_t destination) {
  char symbol[TEXTLEN] = {};
  if (destination == 0 || Decodeaddress(destination, 0, ADDRMODE_NOMODULE, symbol, TEXTLEN, nullptr) <= 0) return {};
  return symbol;
}

bool Containstext(std::string_view candidate, std::string_view text, int positions, bool ignorecase) {
  if (text.empty()) return false;
  auto same = [&](char a, char b) {
    return ignorecase ? std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b))
                      : a == b;
  };
  const size_t last = positions > 0 ? static_cast<size_t>(positions) : candidate.size();
  for (size_t start = 0; start < last && start < candidate.size() && candidate.size() - start >= text.size();
       start++) {
    size_t i = 0;
    while (i < text.size() && same(candidate[start + i], text[i])) i++;
    if (i == text.size()) return true;
  }
  return false;
}

namespace {

// Decoding a destination looks up its label or import: done once per entry and sort. The key is in lower case, so
// that the keys compare as bytes.
std::string Destinationkey(const Itemheader* item) {
  std::string key(Functionkey(Destinationsymbol(reinterpret_cast<const Reference*>(item)->destination)));
  std::transform(key.begin(), key.end(), key.begin(), Tolower);
  return key;
}
Sortkeys<std::string> gDestinationkeys;

}  // namespace

int Comparereferences(const Itemheader* first, const Itemheader* second, int criterion) {
  const auto* a = reinterpret_cast<const Reference*>(first);
  const auto* b = reinterpret_cast<const Reference*>(second);
  if (criterion == 2 && gReferencemode == REFMODE_CALLS && a->destination != b->destination) {
    if (const int order = gDestinationkeys.Compare(first, second, Destinationkey)) return order;
  }
  if (a->address != b->address) return a->address < b->address ? -1 : 1;
  return 0;
}
