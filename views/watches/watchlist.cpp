// Watch expressions, kept in the name table as NAMETYPE_WATCH names at 1 .. gWatchcount.
#include "views/watches/watchlist.h"

#include <algorithm>

#include "base/text.h"
#include "karveth/names.h"

int32_t gWatchcount;
int32_t gWatchesdirty;
int32_t gWatchfirst;
int32_t gWatchselected = 1;
void (*gWatchchanged)(void) = [] {};

namespace {

// The watches at and above `first` with their numbers, in one walk of the name table.
std::vector<std::pair<uint32_t, std::string>> Readwatches(uint32_t first) {
  std::vector<std::pair<uint32_t, std::string>> watches;
  char text[TEXTLEN];
  if (Findname(first, NAMETYPE_WATCH, text) > 0) watches.emplace_back(first, text);
  for (uint32_t address = Findnextname(text); address != 0 && address <= WATCH_MAX; address = Findnextname(text)) {
    if (text[0]) watches.emplace_back(address, text);
  }
  return watches;
}

void Renumberifdirty() {
  if (gWatchesdirty) Renumberwatches();
}

void Changed() {
  gWatchselected = std::clamp(gWatchselected, 1, std::min<int32_t>(gWatchcount + 1, WATCH_MAX));
  gWatchchanged();
}

}  // namespace

void Renumberwatches() {
  const auto watches = Readwatches(1);
  uint32_t next = 1;
  for (const auto& [address, text] : watches) {
    if (address != next) Insertname(next, NAMETYPE_WATCH, text.c_str());
    ++next;
  }
  Deletenamerange(next, WATCH_MAX + 1, NAMETYPE_WATCH);
  gWatchcount = static_cast<int32_t>(next - 1);
  gWatchesdirty = 0;
}

std::vector<std::string> Listwatches() {
  Renumberwatches();
  std::vector<std::string> texts;
  for (auto& [address, text] : Readwatches(1)) texts.push_back(std::move(text));
  return texts;
}

// Insert and delete walk the watches anyway, so they also count them afresh: a name table that was reset behind the
// list's back leaves no stale count.
int Insertwatch(int n, const char* expression) {
  Renumberwatches();
  if (n < 0 || !expression || !expression[0] || gWatchcount >= WATCH_MAX) return -1;
  n = std::clamp(n, 1, gWatchcount + 1);
  const auto later = Readwatches(static_cast<uint32_t>(n));
  for (auto watch = later.rbegin(); watch != later.rend(); ++watch)
    Insertname(watch->first + 1, NAMETYPE_WATCH, watch->second.c_str());
  Insertname(static_cast<uint32_t>(n), NAMETYPE_WATCH, Fixedtext<TEXTLEN>(expression).c_str());
  ++gWatchcount;
  if (gWatchselected >= n) ++gWatchselected;
  Changed();
  return gWatchcount;
}

int Deletewatch(int n) {
  Renumberwatches();
  if (n < 1 || n > gWatchcount) return -1;
  const auto later = Readwatches(static_cast<uint32_t>(n) + 1);
  for (const auto& [address, text] : later) Insertname(address - 1, NAMETYPE_WATCH, text.c_str());
  Insertname(static_cast<uint32_t>(gWatchcount), NAMETYPE_WATCH, "");
  --gWatchcount;
  Changed();
  return gWatchcount;
}

int Getwatch(int n, char* text) {
  Renumberifdirty();
  if (!text) return 0;
  text[0] = '\0';
  if (n < 1 || n > gWatchcount) return 0;
  return Findname(static_cast<uint32_t>(n), NAMETYPE_WATCH, text);
}
