// Who calls a procedure and what it calls, directly and through its callees, walked over the call pairs.
#include "analysis/calltree/tree.h"

#include <algorithm>
#include <span>
#include <vector>

#include "analysis/callpairs/callpairs.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "karveth/analysis.h"
#include "karveth/calltree.h"
#include "karveth/cpu.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"

namespace {

constexpr int kMaxqueued = 4096;

// Marks on the first pair of each callee in gCalleepairs.
enum Calleemark : uint8_t {
  kPending = 0x1,
  kReached = 0x2,
  kCallssomething = 0x4,
  kSystem = 0x8,
  kDirect = 0x10,
  kNoprocedure = 0x20,
  kBareretn = 0x40,
  kPure = 0x80,
};
// The mark on a pair of gCallpairs.
constexpr uint8_t kExamined = 0x1;

uint32_t gHistory[CALLTREE_HISTORY];
int gHistorycount;
int gHistoryposition;

std::span<Callpair> Pairs(Callpair* array) { return {array, static_cast<size_t>(array ? gCallpaircount : 0)}; }

class Treewalk {
 public:
  Treewalk(uint32_t start, uint32_t end) : start_(start), end_(end) {}

  bool recursive() const { return recursive_; }

  void Directcalls() {
    for (int k = Findcallsfrom(start_); k < gCallpaircount && gCallpairs[k].caller < end_; ++k)
      Examine(gCallpairs[k], kPending | kReached | kDirect);
  }

  void Walk() {
    while (!queue_.empty()) {
      Callpair& first = gCalleepairs[queue_.back()];
      queue_.pop_back();
      first.marks &= ~kPending;
      Expand(first);
    }
  }

 private:
  void Examine(Callpair& pair, uint8_t marks) {
    pair.marks |= kExamined;
    const int index = Findcallsto(pair.callee);
    if (index >= gCallpaircount) return;
    Callpair& first = gCalleepairs[index];
    if (first.callee - start_ < end_ - start_) recursive_ = true;
    if ((first.marks & kReached) == 0 && static_cast<int>(queue_.size()) < kMaxqueued) queue_.push_back(index);
    if ((first.marks & kReached) == 0 || (marks & kDirect)) first.marks |= marks;
  }

  void Expand(Callpair& first) {
    const uint32_t callee = first.callee;
    const Module* module = callee == CALLTREE_UNKNOWN ? nullptr : Findmodule(callee);
    if (module && module->systemdll) {
      first.marks |= kSystem;
      return;
    }
    uint32_t start = 0, end = 0;
    if (callee == CALLTREE_UNKNOWN || Getproclimits(callee, &start, &end) != 0) {
      uint8_t byte = 0;
      const bool read = callee != CALLTREE_UNKNOWN && Readmemory(&byte, callee, 1, MEMMODE_USER | MEMMODE_SILENT) == 1;
      first.marks |= read && (byte == 0xC2 || byte == 0xC3) ? kBareretn : kNoprocedure;
      return;
    }
    const auto* item = static_cast<const Proceduredata*>(Findsorteddata(&gProcedures, start));
    if (item && (item->type & PROC_PURE)) first.marks |= kPure;
    for (int k = Findcallsfrom(start); k < gCallpaircount && gCallpairs[k].caller < end; ++k) {
      first.marks |= kCallssomething;
      if ((gCallpairs[k].marks & kExamined) == 0) Examine(gCallpairs[k], kPending | kReached);
    }
  }

  uint32_t start_;
  uint32_t end_;
  bool recursive_ = false;
  std::vector<int> queue_;
};

uint32_t Calleeflags(const Callpair& first) {
  const bool known = first.callee != CALLTREE_UNKNOWN;
  uint32_t flags = 0;
  if (first.marks & kSystem) flags |= CTF_SYSTEM;
  if (first.marks & kPure) flags |= CTF_PURE;
  if (known && (first.marks & kCallssomething) == 0) flags |= CTF_LEAF;
  if (first.marks & kDirect) flags |= CTF_DIRECT;
  if (known && (first.marks & kNoprocedure)) flags |= CTF_NOPROC;
  if (known && (first.marks & kBareretn)) flags |= CTF_RETN;
  return flags;
}

bool Shown(const Callpair& pair) {
  if ((pair.marks & kReached) == 0) return false;
  return gShowinducedcalls || (pair.marks & kDirect);
}

}  // namespace

void Clearcalltreehistory() { gHistorycount = gHistoryposition = 0; }

bool Hasearliertree() { return gCallpaircount > 0 && gHistoryposition > 0; }
bool Haslatertree() { return gCallpaircount > 0 && gHistoryposition < gHistorycount - 1; }

std::optional<uint32_t> Movecalltreehistory(uint32_t address, int mode) {
  switch (mode) {
    case CALLTREE_REBUILD: return gHistoryposition < gHistorycount ? gHistory[gHistoryposition] : 0;
    case CALLTREE_NEW:
      gHistoryposition = gHistorycount == 0 ? 0 : gHistoryposition + 1;
      if (gHistoryposition >= CALLTREE_HISTORY) {
        std::copy(gHistory + 1, gHistory + CALLTREE_HISTORY, gHistory);
        gHistoryposition = CALLTREE_HISTORY - 1;
      }
      gHistory[gHistoryposition] = address;
      gHistorycount = gHistoryposition + 1;
      return address;
    case CALLTREE_BACK:
      if (gHistoryposition <= 0) return std::nullopt;
      return gHistory[--gHistoryposition];
    case CALLTREE_FORWARD:
      if (gHistoryposition >= gHistorycount - 1) return std::nullopt;
      return gHistory[++gHistoryposition];
    default: return std::nullopt;
  }
}

void Calltreerange(uint32_t address, uint32_t& start, uint32_t& end) {
  if (Getproclimits(address, &start, &end) == 0) return;
  start = address;
  end = address + 1;
}

void Listcalltree(uint32_t address) {
  Deletesorteddatarange(&gCalltree, 0, 0xFFFFFFFF);
  if (gCallpaircount == 0 || address == 0) return;
  Sortcallpairs();
  for (Callpair& pair : Pairs(gCallpairs)) pair.marks = 0;
  for (Callpair& pair : Pairs(gCalleepairs)) pair.marks = 0;
  uint32_t start = 0, end = 0;
  Calltreerange(address, start, end);
  Treewalk walk(start, end);
  walk.Directcalls();
  walk.Walk();

  int caller = Findcallsto(start);
  int callee = 0;
  const auto nextcallee = [&callee]() -> const Callpair* {
    while (callee < gCallpaircount && !Shown(gCalleepairs[callee])) ++callee;
    return callee < gCallpaircount ? &gCalleepairs[callee++] : nullptr;
  };
  for (uint32_t row = 0;; ++row) {
    Calltreeitem item{};
    item.row = row;
    item.size = 1;
    if (row == 0) item.procedure = start;
    if (walk.recursive() && row <= 1) item.flags |= CTF_RECURSIVE;
    if (caller < gCallpaircount && gCalleepairs[caller].callee < end) item.caller = gCalleepairs[caller++].caller;
    if (const Callpair* pair = nextcallee()) {
      item.callee = pair->callee;
      item.flags |= Calleeflags(*pair);
    }
    const bool empty = item.caller == 0 && item.callee == 0;
    if (empty && !(walk.recursive() && row <= 1)) break;
    Addsorteddata(&gCalltree, &item);
  }
}
