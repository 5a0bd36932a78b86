#include "views/windows/windowtree.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace {

constexpr int32_t kNone = -1;

enum Criterion { kHandle, kTitle, kTreeorder, kProcedure, kId, kStyle, kExstyle, kThread, kClassproc, kClassname };

int Indexofhandle(std::span<const Windowitem> items, uint32_t handle) {
  const auto at = std::lower_bound(items.begin(), items.end(), handle,
                                   [](const Windowitem& item, uint32_t key) { return item.handle < key; });
  return at != items.end() && at->handle == handle ? static_cast<int>(at - items.begin()) : kNone;
}

template <typename Value>
int Ascending(Value first, Value second) {
  return first < second ? -1 : first > second ? 1 : 0;
}

// Non-empty texts first, then without case.
int Comparetexts(std::string_view first, std::string_view second) {
  if (first.empty() != second.empty()) return first.empty() ? 1 : -1;
  return Comparenocase(first, second);
}

}  // namespace

bool Windowchanged(const Windowitem& previous, const Windowitem& current) {
  const bool procedureknown = previous.winproc != 0 && current.winproc != 0;
  return previous.parent != current.parent || previous.threadid != current.threadid ||
         previous.style != current.style || previous.exstyle != current.exstyle || previous.id != current.id ||
         !Equalnocase(Fieldtext(previous.classname), Fieldtext(current.classname)) ||
         (procedureknown && previous.winproc != current.winproc);
}

void Linkwindowtree(std::span<Windowitem> items, uint32_t desktop) {
  for (Windowitem& item : items) {
    item.firstchild = item.nextsibling = kNone;
    item.order = item.depth = 0;
    item.branch[0] = '\0';
  }
  // Walking down puts each child at the front of its parent's list, so every list ends up in ascending handle order.
  int32_t roots = kNone;
  for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) {
    Windowitem& item = items[static_cast<size_t>(i)];
    int32_t* head = &roots;
    if (item.parent != 0 && item.parent != desktop) {
      const int parent = Indexofhandle(items, item.parent);
      if (parent == kNone || parent == i) continue;
      head = &items[static_cast<size_t>(parent)].firstchild;
    }
    item.nextsibling = *head;
    *head = i;
  }
  // Pre-order. Every item sits in at most one list, so the walk from the root ends even when parents form a loop.
  struct Visit {
    int32_t index;
    int32_t depth;
  };
  std::vector<Visit> pending;
  std::vector<bool> latersibling;  // per depth: the ancestor at that depth has a later sibling
  if (roots != kNone) pending.push_back({roots, 0});
  int32_t order = 0;
  while (!pending.empty()) {
    const Visit visit = pending.back();
    pending.pop_back();
    Windowitem& item = items[static_cast<size_t>(visit.index)];
    item.order = order++;
    item.depth = visit.depth;
    latersibling.resize(static_cast<size_t>(visit.depth) + 1);
    latersibling[static_cast<size_t>(visit.depth)] = item.nextsibling != kNone;
    const int shown = std::min<int>(visit.depth, WINDOWITEM_MAXBRANCH);
    for (int level = 1; level <= shown; ++level) {
      const bool later = latersibling[static_cast<size_t>(level)];
      const bool own = level == visit.depth;
      item.branch[level - 1] = own ? (later ? 'K' : 'E') : (later ? 'I' : 'N');
    }
    item.branch[shown] = '\0';
    if (item.nextsibling != kNone) pending.push_back({item.nextsibling, visit.depth});
    if (item.firstchild != kNone) pending.push_back({item.firstchild, visit.depth + 1});
  }
}

int Comparewindows(const Itemheader* firstheader, const Itemheader* secondheader, int criterion) {
  const auto& first = *reinterpret_cast<const Windowitem*>(firstheader);
  const auto& second = *reinterpret_cast<const Windowitem*>(secondheader);
  int result = 0;
  switch (criterion) {
    case kTitle: result = Comparetexts(Fieldtext(first.title), Fieldtext(second.title)); break;
    case kTreeorder: result = Ascending(first.order, second.order); break;
    case kProcedure: result = Ascending(first.winproc, second.winproc); break;
    case kId: result = Ascending(first.id, second.id); break;
    case kStyle: result = Ascending(first.style, second.style); break;
    case kExstyle: result = Ascending(first.exstyle, second.exstyle); break;
    case kThread: result = Ascending(first.threadid, second.threadid); break;
    case kClassproc: result = Ascending(first.classproc, second.classproc); break;
    case kClassname: result = Comparetexts(Fieldtext(first.classname), Fieldtext(second.classname)); break;
    default: break;
  }
  return result != 0 ? result : Ascending(first.handle, second.handle);
}
