#include "engine/runcontrol/traps.h"

#include <algorithm>
#include <vector>

#include "karveth/run.h"

namespace {

struct Armedtrap {
  uint32_t threadid;
  int kind;
};

// Few threads step at once, so a short list beats a map.
std::vector<Armedtrap> gArmed;

auto Findarmed(uint32_t threadid) {
  return std::find_if(gArmed.begin(), gArmed.end(), [&](const Armedtrap& trap) { return trap.threadid == threadid; });
}

}  // namespace

void Armtrap(uint32_t threadid, int kind) {
  if (kind == TRAPKIND_NONE) return;
  const auto armed = Findarmed(threadid);
  if (armed == gArmed.end()) {
    gArmed.push_back({threadid, kind});
  } else {
    armed->kind = kind;
  }
}

void Armsilenttrap(uint32_t threadid) {
  const auto armed = Findarmed(threadid);
  if (armed == gArmed.end() || armed->kind != TRAPKIND_STOP) Armtrap(threadid, TRAPKIND_SILENT);
}

int Taketrap(uint32_t threadid) {
  const auto armed = Findarmed(threadid);
  if (armed == gArmed.end()) return TRAPKIND_NONE;
  const int kind = armed->kind;
  gArmed.erase(armed);
  return kind;
}

void Forgettraps() { gArmed.clear(); }

void Forgettrap(uint32_t threadid) {
  const auto armed = Findarmed(threadid);
  if (armed != gArmed.end()) gArmed.erase(armed);
}
