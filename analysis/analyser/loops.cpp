#include "analysis/analyser/loops.h"

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/analyser/following.h"
#include "karveth/disasm.h"
#include "karveth/names.h"

namespace {

constexpr uint32_t kLoopcheckstep = 20000;
constexpr size_t kLoopdepth = 32;
constexpr size_t kInitialloops = 4096;

struct Looprecord {
  uint32_t first;
  uint32_t last;
  uint32_t innerentry;
  uint32_t entryjump;
};

struct Procedurerange {
  uint32_t start;
  uint32_t end;  // exclusive
};

std::vector<Procedurerange> Procedureranges(const Analysisrun& run) {
  std::vector<Procedurerange> ranges;
  for (uint32_t at = 0; at < run.codesize; ++at) {
    if ((run.map[at] & ANA_PROCMASK) != ANA_PROCSTART) continue;
    uint32_t end = at + 1;
    while (end < run.codesize && (run.map[end] & ANA_PROCMASK) == ANA_PROCBODY) ++end;
    if (end >= run.codesize || (run.map[end] & ANA_PROCMASK) != ANA_PROCEND) continue;
    ++end;
    while (end < run.codesize && (run.map[end] & ANA_TYPEMASK) == ANA_CODECONT) ++end;
    ranges.push_back({at, end});
    at = end - 1;
  }
  return ranges;
}

const Procedurerange* Procedureof(const std::vector<Procedurerange>& ranges, uint32_t offset) {
  auto it = std::upper_bound(ranges.begin(), ranges.end(), offset,
                             [](uint32_t value, const Procedurerange& range) { return value < range.start; });
  if (it == ranges.begin()) return nullptr;
  --it;
  return offset < it->end ? &*it : nullptr;
}

int Commandclass(const Analysisrun& run, uint32_t offset, uint32_t* destination = nullptr) {
  Disasmresult result;
  Decodeat(run, offset, result, DISASMMODE_TYPES);
  if (destination) *destination = result.jumpconstant;
  return result.commandtype & CMDCLASS_MASK;
}

uint32_t Nextitem(const Analysisrun& run, uint32_t offset) {
  uint32_t next = offset + 1;
  while (next < run.codesize && Iscontinuation(run.map[next])) ++next;
  return next;
}

bool Fallsinto(const Analysisrun& run, uint32_t t) {
  if (t == 0) return false;
  uint32_t before = t - 1;
  while (before > 0 && Iscontinuation(run.map[before])) --before;
  if (!Iscommandstart(run.map[before])) return false;
  const int commandclass = Commandclass(run, before);
  return commandclass != CMDCLASS_JMP && commandclass != CMDCLASS_RET && commandclass != CMDCLASS_INTRET;
}

// Whether the body [t, s] has no exit that leaves the loop for good.
bool Bodystays(const Analysisrun& run, uint32_t t, uint32_t s) {
  uint32_t furthest = t;
  for (uint32_t at = t; at < s; at = Nextitem(run, at)) {
    const uint8_t type = run.type(at);
    if (type != ANA_COMMAND && type != ANA_JUMPDEST) continue;
    const uint8_t kind = run.kind(at);
    if (kind != KIND_JUMP && kind != KIND_CONDITIONAL && kind != KIND_END) continue;
    uint32_t destination = 0;
    const int commandclass = Commandclass(run, at, &destination);
    if (commandclass == CMDCLASS_RET || commandclass == CMDCLASS_INTRET) {
      if (at >= furthest) return false;
      continue;
    }
    if (commandclass != CMDCLASS_JMP && commandclass != CMDCLASS_JCC) continue;
    if (destination == 0) return true;
    const uint32_t target = destination - run.codebase;
    if (run.insideaddress(destination) && target >= t && target <= s) {
      furthest = std::max(furthest, target);
    } else if (commandclass == CMDCLASS_JMP && at >= furthest) {
      return false;
    }
  }
  return true;
}

void Insertloop(std::vector<Looprecord>& loops, Looprecord loop, uint32_t procedurestart) {
  for (size_t k = loops.size(); k-- > 0 && loops[k].last >= procedurestart;) {
    const Looprecord& other = loops[k];
    if (other.first <= loop.first && other.last > loop.first && other.last < loop.last) {
      loop.first = other.entryjump ? other.entryjump : other.first;
      loops.insert(loops.begin() + static_cast<std::ptrdiff_t>(k), loop);
      return;
    }
  }
  loops.push_back(loop);
}

void Writeloopstrings(const Analysisrun& run, const std::vector<Looprecord>& loops) {
  uint32_t previouslast = 0;
  bool anyouter = false;
  for (size_t outer = 0; outer < loops.size(); ++outer) {
    if (anyouter && loops[outer].first < previouslast) continue;
    anyouter = true;
    previouslast = loops[outer].last;
    for (uint32_t item = loops[outer].first; item <= loops[outer].last && item < run.codesize;
         item = Nextitem(run, item)) {
      std::string text;
      for (size_t k = outer; k < loops.size() && loops[k].first <= item; ++k) {
        const Looprecord& loop = loops[k];
        if (item > loop.last || text.size() >= kLoopdepth) continue;
        text += item == loop.first ? 'B' : item == loop.last ? 'E' : item == loop.innerentry ? 'J' : 'I';
      }
      if (!text.empty()) Quickinsertname(run.codebase + item, NAMETYPE_LOOPS, text.c_str());
    }
  }
}

}  // namespace

bool Recogniseloops(Analysisrun& run, Analysisresults& results) {
  const Module& module = *run.module;
  if (module.jumpreferences == nullptr) return true;
  const Jumpreference* references = module.jumpreferences;
  const int count = module.jumpreferencecount;
  const std::vector<Procedurerange> procedures = Procedureranges(run);
  std::vector<Looprecord> loops;
  loops.reserve(kInitialloops);
  uint32_t nextcheck = 0;
  for (int i = 0; i < count;) {
    if (references[i].type == JREF_CALL) {
      ++i;
      continue;
    }
    const uint32_t t = references[i].destination;
    int j = i + 1;
    while (j < count && (references[j].type == JREF_CALL || references[j].destination == t)) ++j;
    if (t >= nextcheck) {
      nextcheck = t + kLoopcheckstep;
      if (Checkprogress(run, t)) return false;
    }
    const Procedurerange* procedure = Procedureof(procedures, t);
    const int group = i;
    i = j;
    if (procedure == nullptr) continue;
    int largest = -1;
    for (int r = j - 1; r >= group; --r) {
      const Jumpreference& reference = references[r];
      if (reference.source <= t) break;
      if (reference.type == JREF_CALL) continue;
      if (largest < 0) largest = r;
      const uint32_t s = reference.source;
      if (s >= procedure->end || reference.type == JREF_SWITCH) continue;
      // Entries from outside [t, s].
      int entries = 0;
      uint32_t innerentry = 0, entryjump = 0, lastdestination = 0xFFFFFFFFu;
      for (int k = j; k < count && references[k].destination <= s; ++k) {
        const Jumpreference& entry = references[k];
        if (entry.type == JREF_CALL || (entry.source >= t && entry.source <= s)) continue;
        if (entry.destination != lastdestination) {
          ++entries;
          lastdestination = innerentry = entry.destination;
        }
        if (entry.type == JREF_JUMP && entry.source < t && entry.source >= procedure->start) entryjump = entry.source;
      }
      if (entries == 1) {
        const bool firstfrombefore = references[group].source < t;
        const bool secondentry = firstfrombefore || r != largest || Fallsinto(run, t);
        if (secondentry) ++entries;
      }
      if (entries >= 2 || !Bodystays(run, t, s)) continue;
      Insertloop(loops, {t, s, innerentry, entryjump}, procedure->start);
      break;
    }
  }
  results.loops = static_cast<int>(loops.size());
  Writeloopstrings(run, loops);
  return true;
}
