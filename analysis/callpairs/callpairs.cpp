
#include "analysis/callpairs/callpairs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "analysis/calltree/tree.h"
#include "karveth/calltree.h"
#include "karveth/disasm.h"

Callpair* gCallpairs = nullptr;
Callpair* gCalleepairs = nullptr;
int32_t gCallpaircount = 0;
int32_t gCallpaircapacity = 0;
int32_t gCallpairssorted = 1;
int32_t gCalleepairssorted = 1;

namespace {

constexpr int kFirstcapacity = 16384;

bool Bycaller(const Callpair& a, const Callpair& b) {
  return a.caller != b.caller ? a.caller < b.caller : a.callee < b.callee;
}
bool Bycallee(const Callpair& a, const Callpair& b) {
  return a.callee != b.callee ? a.callee < b.callee : a.caller < b.caller;
}

void Freestore() {
  std::free(gCallpairs);
  std::free(gCalleepairs);
  gCallpairs = gCalleepairs = nullptr;
  gCallpaircount = gCallpaircapacity = 0;
  gCallpairssorted = gCalleepairssorted = 1;
  Clearcalltreehistory();
}

// Room for one more pair in both arrays; false when memory runs out, with the store as it was.
bool Makeroom() {
  if (gCallpaircount < gCallpaircapacity) return true;
  const int capacity = gCallpaircapacity == 0 ? kFirstcapacity : gCallpaircapacity * 2;
  if (capacity <= gCallpaircapacity) return false;
  auto* callers = static_cast<Callpair*>(std::malloc(sizeof(Callpair) * static_cast<size_t>(capacity)));
  auto* callees = static_cast<Callpair*>(std::malloc(sizeof(Callpair) * static_cast<size_t>(capacity)));
  if (!callers || !callees) {
    std::free(callers);
    std::free(callees);
    if (gCallpaircapacity == 0) Freestore();
    return false;
  }
  if (gCallpaircount > 0) {
    std::memcpy(callers, gCallpairs, sizeof(Callpair) * static_cast<size_t>(gCallpaircount));
    std::memcpy(callees, gCalleepairs, sizeof(Callpair) * static_cast<size_t>(gCallpaircount));
  }
  std::free(gCallpairs);
  std::free(gCalleepairs);
  gCallpairs = callers;
  gCalleepairs = callees;
  gCallpaircapacity = capacity;
  return true;
}

// Removes the pairs of `pairs` that `gone` picks, keeping the order of the rest. Returns the new count.
template <typename Gone>
int Removepairs(Callpair* pairs, int count, const Gone& gone) {
  return static_cast<int>(std::remove_if(pairs, pairs + count, gone) - pairs);
}

}  // namespace

int Addcallpair(uint32_t caller, uint32_t callee) {
  if (callee == 0)
    callee = CALLPAIR_UNKNOWN;
  else if (callee != CALLPAIR_UNKNOWN)
    callee = Followcall(callee);
  if (!Makeroom()) return -1;
  const Callpair pair{callee, caller, 0};
  gCallpairs[gCallpaircount] = pair;
  gCalleepairs[gCallpaircount] = pair;
  gCallpaircount++;
  gCallpairssorted = gCalleepairssorted = 0;
  return 0;
}

int Deletecallpairs(uint32_t start, uint32_t end) {
  if (end < start) return -1;
  if ((start == 0 && end == 0xFFFFFFFFu) || !gCallpairs || !gCalleepairs) {
    Freestore();
    return 0;
  }
  auto inside = [&](const Callpair& pair) { return pair.caller >= start && pair.caller < end; };
  const int count = Removepairs(gCallpairs, gCallpaircount, inside);
  Removepairs(gCalleepairs, gCallpaircount, inside);
  gCallpaircount = count;
  return 0;
}

void Deletecallpairsat(std::vector<uint32_t>& callers) {
  if (callers.empty() || !gCallpairs || !gCalleepairs) return;
  std::sort(callers.begin(), callers.end());
  auto listed = [&](const Callpair& pair) { return std::binary_search(callers.begin(), callers.end(), pair.caller); };
  const int count = Removepairs(gCallpairs, gCallpaircount, listed);
  Removepairs(gCalleepairs, gCallpaircount, listed);
  gCallpaircount = count;
}

void Sortcallpairs() {
  if (!gCallpairssorted && gCallpairs) std::sort(gCallpairs, gCallpairs + gCallpaircount, Bycaller);
  if (!gCalleepairssorted && gCalleepairs) std::sort(gCalleepairs, gCalleepairs + gCallpaircount, Bycallee);
  gCallpairssorted = gCalleepairssorted = 1;
}

int Findcallsfrom(uint32_t address) {
  if (gCallpaircount == 0) return 0;
  Sortcallpairs();
  const Callpair* found = std::lower_bound(gCallpairs, gCallpairs + gCallpaircount, address,
                                           [](const Callpair& pair, uint32_t key) { return pair.caller < key; });
  return static_cast<int>(found - gCallpairs);
}

int Findcallsto(uint32_t address) {
  if (gCallpaircount == 0) return 0;
  Sortcallpairs();
  const Callpair* found = std::lower_bound(gCalleepairs, gCalleepairs + gCallpaircount, address,
                                           [](const Callpair& pair, uint32_t key) { return pair.callee < key; });
  return static_cast<int>(found - gCalleepairs);
}
