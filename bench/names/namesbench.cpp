// The name table under the loads of a large session: an analysis that writes and reads back its own quick names,
// expressions that look up labels and imports by text, and walks over a rare type such as the user-data writer
// makes. Each line compares the plain algorithm (every look-up a scan, every merge a copy of the whole table) with
// the table as built, measured in the same run: `name ratio`, the plain time over ours.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/names/names.h"
#include "analysis/names/nametable.h"
#include "bench/measure.h"
#include "karveth/names.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename Work>
double Seconds(Work work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Times {
  double plain;
  double ours;
};

// The best of a few runs of each side, as the machine may be busy with other work.
template <typename Bench>
void Report(const char* name, Bench bench) {
  Times best = bench();
  for (int run = 1; run < 3; ++run) {
    const Times times = bench();
    best = {std::min(best.plain, times.plain), std::min(best.ours, times.ours)};
  }
  Reportratio(name, best.plain / best.ours);
}

// A session: the exports of many DLLs high in memory and the names of the main module low, 500,000 in all.
constexpr uint32_t kModulebase = 0x00400000;
constexpr int kDlls = 40;
constexpr int kExportsperdll = 10000;

uint32_t Dllbase(int dll) { return 0x70000000 + dll * 0x00100000; }

std::string Exportname(int dll, int index) { return "Function" + std::to_string(dll) + "_" + std::to_string(index); }

void Fillsession() {
  Createnametable();
  for (int dll = 0; dll < kDlls; ++dll) {
    for (int index = 0; index < kExportsperdll; ++index) {
      Quickinsertname(Dllbase(dll) + 0x1000 + index * 16, NAMETYPE_EXPORT, Exportname(dll, index).c_str());
    }
    Quickinsertname(Dllbase(dll) + 0x500, NAMETYPE_IMPORT, ("DLL" + std::to_string(dll) + ".Imported").c_str());
  }
  for (int index = 0; index < 100000; ++index) {
    Quickinsertname(kModulebase + 0x1000 + index * 8, NAMETYPE_LIBRARY, ("lib" + std::to_string(index)).c_str());
  }
  Mergequicknames();
  Insertname(Dllbase(3) + 0x2000, NAMETYPE_BPCONDITION, "EAX==1");
  Insertname(Dllbase(30) + 0x2000, NAMETYPE_BPCONDITION, "EAX==2");
}

// ---------------------------------------------------------------------------------------------------------------------
// The plain algorithm of bulk insertion, on a copy of the session: a quick name read back is sought newest first
// among up to 2048 waiting names, and every merge builds a new array holding the whole table.

struct Plaintable {
  std::vector<Nameentry> entries;
  std::vector<Nameentry> quick;
  std::string pool;
  uint32_t highest = 0;

  static bool Less(const Nameentry& a, const Nameentry& b) { return Comparenameentries(&a, &b) < 0; }

  void Quickinsert(uint32_t address, int type, const std::string& text) {
    quick.push_back({address, static_cast<uint32_t>(pool.size()), type});
    pool.append(text).push_back('\0');
    highest = std::max(highest, address);
  }

  void Merge() {
    if (quick.empty()) return;
    std::stable_sort(quick.begin(), quick.end(), Less);
    std::vector<Nameentry> merged;
    merged.reserve(entries.size() + quick.size() + 32768);
    std::merge(entries.begin(), entries.end(), quick.begin(), quick.end(), std::back_inserter(merged), Less);
    entries = std::move(merged);
    quick.clear();
    highest = 0;
  }

  const char* Findquick(uint32_t address, int type) {
    if (address <= highest && quick.size() > 2048) Merge();
    if (address <= highest) {
      for (auto entry = quick.rbegin(); entry != quick.rend(); ++entry) {
        if (entry->address == address && entry->type == type) return pool.c_str() + entry->textoffset;
      }
    }
    const Nameentry key{address, 0, type};
    const auto found = std::lower_bound(entries.begin(), entries.end(), key, Less);
    return found != entries.end() && found->address == address && found->type == type ? pool.c_str() + found->textoffset
                                                                                      : nullptr;
  }
};

// The analyser's pattern: a comment at each command of a 1 MB code section, in address order, each read back.
constexpr int kAnalysednames = 300000;

uint32_t Analysedaddress(int index) { return kModulebase + 0x1000 + index * 3; }

Times Benchanalysis() {
  Fillsession();
  Plaintable plain;
  for (const Nameentry& entry : Nameentries()) {
    plain.entries.push_back({entry.address, static_cast<uint32_t>(plain.pool.size()), entry.type});
    plain.pool.append(Nametext(entry)).push_back('\0');
  }
  const std::string comment = "Analyser comment";
  const double plaintime = Seconds([&] {
    for (int index = 0; index < kAnalysednames; ++index) {
      plain.Quickinsert(Analysedaddress(index), NAMETYPE_ANALYSERCOMMENT, comment);
      plain.Findquick(Analysedaddress(index / 2), NAMETYPE_ANALYSERCOMMENT);
    }
    plain.Merge();
  });
  char text[TEXTLEN];
  const double ourtime = Seconds([&] {
    for (int index = 0; index < kAnalysednames; ++index) {
      Quickinsertname(Analysedaddress(index), NAMETYPE_ANALYSERCOMMENT, comment.c_str());
      Findquickname(Analysedaddress(index / 2), NAMETYPE_ANALYSERCOMMENT, text);
    }
    Mergequicknames();
  });
  if (Nameentries().size() != plain.entries.size()) std::fprintf(stderr, "names-analysis: tables differ\n");
  std::fprintf(stderr, "names-analysis: %d names in %.3f s (plain %.3f s)\n", kAnalysednames, ourtime, plaintime);
  return {plaintime, ourtime};
}

// ---------------------------------------------------------------------------------------------------------------------
// Look-ups by text, as an expression makes them: half of them find nothing.

uint32_t Plainfindlabel(const std::string& text) {
  for (const Nameentry& entry : Nameentries()) {
    if (entry.type >= NAMETYPE_LABEL && entry.type <= NAMETYPE_CONST && Nametext(entry) == text) return entry.address;
  }
  return 0;
}

Times Benchlookups() {
  Fillsession();
  std::vector<std::string> queries;
  for (int query = 0; query < 200; ++query) {
    queries.push_back(query % 2 ? Exportname(query % kDlls, query * 37 % kExportsperdll)
                                : "Missing" + std::to_string(query));
  }
  uint32_t plainsum = 0;
  const double plaintime = Seconds([&] {
    for (const std::string& query : queries) plainsum += Plainfindlabel(query);
  });
  uint32_t oursum = 0;
  constexpr int kRounds = 1000;
  const double ourtime = Seconds([&] {
                           for (int round = 0; round < kRounds; ++round) {
                             for (const std::string& query : queries) {
                               uint32_t address = 0;
                               Findlabelbyname(query.c_str(), &address, 0, 0xFFFFFFFF);
                               if (round == 0) oursum += address;
                             }
                           }
                         }) /
                         kRounds;
  if (plainsum != oursum) std::fprintf(stderr, "names-lookup: results differ\n");
  std::fprintf(stderr, "names-lookup: %.0f look-ups per second (plain %.0f)\n", queries.size() / ourtime,
               queries.size() / plaintime);
  return {plaintime, ourtime};
}

// ---------------------------------------------------------------------------------------------------------------------
// The user-data writer's walk: for every module, the names of a rare type within it.

Times Benchwalk() {
  Fillsession();
  const auto plainwalk = [] {
    int found = 0;
    for (int dll = 0; dll < kDlls; ++dll) {
      for (const Nameentry& entry : Nameentries().subspan(Findnameindex(Dllbase(dll)))) {
        if (entry.type != NAMETYPE_BPCONDITION) continue;
        if (entry.address >= Dllbase(dll) + 0x100000) break;
        ++found;
      }
    }
    return found;
  };
  const auto ourwalk = [] {
    int found = 0;
    for (int dll = 0; dll < kDlls; ++dll) {
      char text[TEXTLEN];
      uint32_t address = Findname(Dllbase(dll), NAMETYPE_BPCONDITION, text) ? Dllbase(dll) : Findnextname(text);
      for (; address != 0 && address < Dllbase(dll) + 0x100000; address = Findnextname(text)) ++found;
    }
    return found;
  };
  int plainfound = 0;
  int ourfound = 0;
  const double plaintime = Seconds([&] { plainfound = plainwalk(); });
  constexpr int kRounds = 100;
  const double ourtime = Seconds([&] {
                           for (int round = 0; round < kRounds; ++round) ourfound = ourwalk();
                         }) /
                         kRounds;
  if (plainfound != ourfound) std::fprintf(stderr, "names-walk: results differ\n");
  return {plaintime, ourtime};
}

}  // namespace

int main() {
  Report("names-analysis", Benchanalysis);
  Report("names-lookup", Benchlookups);
  Report("names-walk", Benchwalk);
  Destroynametable();
  return 0;
}
