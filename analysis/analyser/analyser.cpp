// The order of the analysis, its bookkeeping and its failure paths. Each phase lives in its own file.

#include "karveth/analyser.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "analysis/analyser/following.h"
#include "analysis/analyser/host.h"
#include "analysis/analyser/loops.h"
#include "analysis/analyser/normalise.h"
#include "analysis/analyser/objectlist.h"
#include "analysis/analyser/procedures.h"
#include "analysis/analyser/run.h"
#include "analysis/analyser/structures.h"
#include "analysis/analyser/switches.h"
#include "analysis/callpairs/callpairs.h"
#include "analysis/calls/calltrace.h"
#include "analysis/names/names.h"
#include "analysis/records/jumpreferences.h"
#include "base/bytes.h"
#include "codec/disasm/options.h"
#include "codec/known/database.h"
#include "codec/walk/codebytes.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "karveth/analysis.h"
#include "karveth/debuginfo.h"
#include "karveth/known.h"
#include "karveth/log.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/resources.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"
#include "karveth/texthelpers.h"
#include "karveth/userdata.h"
#include "views/resources/walker.h"

namespace {

constexpr uint32_t kMincode = 8;
constexpr uint32_t kUnreadablestep = 4096;
constexpr size_t kSeedsreserved = 1024;  // room reserved up front, to spare the first growths
constexpr size_t kDwordtablesreserved = 256;
constexpr uint32_t kStatisticsminimum = 8192;
constexpr int64_t kStatisticsthreshold = 75;  // per mille of typical opcode bytes below which code looks packed
constexpr int kGreyhighlight = 1;

enum Progressmark {
  PROGRESS_START = 1,
  PROGRESS_HINTS = 2,
  PROGRESS_IMPORTSLOTS = 3,
  PROGRESS_DIRECTORIES = 4,
  PROGRESS_VALIDATION = 5,
  PROGRESS_LOOPSEND = 650,
  PROGRESS_ITEMSEND = 770,
  PROGRESS_DWORDTABLES = 998,
  PROGRESS_NORMALISE = 999,
};

// Where the progress bar stands as the following, the procedures and the structure end.
struct Checkpoints {
  int following;
  int procedures;
  int structure;
};

constexpr Checkpoints kCheckpoints = {230, 410, 550};
constexpr Checkpoints kFuzzycheckpoints = {180, 350, 550};

Checkpoints Choosecheckpoints() {
  Checkpoints points = gAnalysislooseness == LOOSE_FUZZY ? kFuzzycheckpoints : kCheckpoints;
  if (!gAnalysestructure) points.structure = PROGRESS_LOOPSEND;  // no structure phase
  return points;
}

std::string_view Shortname(const Module& module) {
  return {module.shortname, strnlen(module.shortname, MODULE_SHORTNAMELEN)};
}
int Namelength(const Module& module) { return static_cast<int>(Shortname(module).size()); }

// Reads the code section; unreadable pages read as zeros. False on a short read or when nothing could be read.
bool Readcode(Analysisrun& run) {
  const uint64_t end = uint64_t{run.codebase} + run.codesize;
  bool anyread = false;
  for (uint64_t address = run.codebase; address < end;) {
    const Memoryblock* block = Findmemory(static_cast<uint32_t>(address));
    if (!block) {
      address += kUnreadablestep;
      continue;
    }
    const uint64_t stop = std::min<uint64_t>(end, uint64_t{block->base} + block->size);
    if (stop <= address) {
      address += kUnreadablestep;
      continue;
    }
    const uint32_t size = static_cast<uint32_t>(stop - address);
    uint8_t* into = &run.copy[static_cast<uint32_t>(address - run.codebase)];
    if (Readmemory(into, static_cast<uint32_t>(address), size, MEMMODE_USER) != size) return false;
    anyread = true;
    address = stop;
  }
  if (!anyread) {
    Error("Module %.*s has empty code section", Namelength(*run.module), run.module->shortname);
    return false;
  }
  return true;
}

// Packed code lacks the first bytes that compiled code is full of: immediate arithmetic, MOV, CALL and group 5.
bool Lookscompressed(const Analysisrun& run) {
  static constexpr uint8_t kFillers[] = {0x00, kNop, kInt3};
  static constexpr uint8_t kTypical[] = {kArithmeticsignedimm8, kMovstore, kMovload, kCallrelative, kIncdecgroup32};
  constexpr int64_t kPermille = 1000;
  std::array<uint32_t, kBytevalues> counts{};
  for (const uint8_t byte : run.copy) ++counts[byte];
  int64_t meaningful = run.codesize, typical = 0;
  for (const uint8_t filler : kFillers) meaningful -= counts[filler];
  for (const uint8_t first : kTypical) typical += counts[first];
  if (meaningful < kStatisticsminimum) return false;
  // Per mille, rounded to the nearest as the system's MulDiv rounds.
  const int64_t permille = (typical * kPermille + meaningful / 2) / meaningful;
  return permille < kStatisticsthreshold;
}

void Freemap(Module& module) { Freebuffer(module.analysismap); }

void Forgetoldresults(Analysisrun& run) {
  Module& module = *run.module;
  const uint32_t start = module.base;
  const uint32_t end = module.base + module.size;
  for (const int type : {NAMETYPE_ANALYSERCOMMENT, NAMETYPE_ARGCOMMENT, NAMETYPE_LOOPS, NAMETYPE_CASEVALUE})
    Deletenamerange(start, end, type);
  Deletesorteddatarange(&gProcedures, start, end);
  Deletesorteddatarange(&gSwitches, start, end);
  Deletecallpairs(start, end);
  if (Startjumpreferences(&module) != 0) gJumpreferencecapacity = 0;
}

// The "one item per word" texts of the summary.
std::string Procedurecount(int count) {
  static constexpr const char* kLooseness[] = {"strict", "heuristical", "fuzzy"};
  const int looseness = std::clamp<int>(gAnalysislooseness, 0, std::size(kLooseness) - 1);
  char text[TEXTLEN];
  std::snprintf(text, sizeof text, "%i %s procedure%s", count, kLooseness[looseness], count == 1 ? "" : "s");
  return text;
}

// "N calls to known functions, M calls to guessed functions", or the part that is not zero; empty when both are.
std::string Callcounts(int known, int guessed) {
  std::string text;
  if (known > 0) {
    text = known == 1 ? "1 call to known" : std::to_string(known) + " calls to known";
    text += guessed != 0 ? ", " : known == 1 ? " function" : " functions";
  }
  if (guessed == 1) text += "1 call to guessed functions";
  if (guessed > 1) text += std::to_string(guessed) + " calls to guessed functions";
  return text;
}

void Summarise(const Analysisrun& run, const Analysisresults& results) {
  const Module& module = *run.module;
  const std::string procedures = Procedurecount(results.procedures);
  const std::string calls = Callcounts(results.knowncalls, results.guessedcalls);
  if (calls.empty())
    Infoline("Analysing %.*s: %s", Namelength(module), module.shortname, procedures.c_str());
  else
    Infoline("Analysing %.*s: %s, %s", Namelength(module), module.shortname, procedures.c_str(), calls.c_str());
  Addtolist(0, LOGHILITE_NORMAL, "Analysing %.*s", Namelength(module), module.shortname);
  Addtolist(0, kGreyhighlight, "  %s", procedures.c_str());
  if (!calls.empty()) Addtolist(0, kGreyhighlight, "  %s", calls.c_str());
  if (results.loops != 0 || results.switches != 0) {
    std::string text;
    if (results.loops != 0) text = std::to_string(results.loops) + " loops" + (results.switches != 0 ? ", " : "");
    if (results.switches != 0)
      text += std::to_string(results.switches) + " switches" + (gIfsasswitches ? " or cascaded if's" : "");
    Addtolist(0, kGreyhighlight, "  %s", text.c_str());
  }
}

// Steps out of a run that the user interrupted: the module is left unanalysed.
int Abandon(Analysisrun& run) {
  Mergequicknamesex(NAMEMERGE_PLAIN);  // what was written before the interruption stays
  Progress(0, nullptr);
  Message(0, "Analysis interrupted");
  Havecopyofmemory(nullptr, 0, 0);
  run.module->codecrc = 0;
  Deletejumpreferences(run.module);
  Freemap(*run.module);
  return -1;
}

// Names the callees of the module's calls and comments their arguments, with the registers traced as set.
bool Commentcalls(Analysisrun& run, Analysisresults& results) {
  Startphase(run, PROGRESS_ITEMSEND, PROGRESS_DWORDTABLES);
  Calltracing tracing;
  tracing.module = run.module;
  tracing.codebase = run.codebase;
  tracing.codesize = run.codesize;
  tracing.code = run.copy.data();
  tracing.map = run.map;
  tracing.interrupted = [&run](uint32_t position) { return Checkprogress(run, position); };
  tracing.noreturn = [&run](uint32_t offset) { return run.kind(offset) == KIND_END; };
  const bool completed = Tracecalls(tracing);
  results.knowncalls = tracing.knowncalls;
  results.guessedcalls = tracing.guessedcalls;
  return completed;
}

// Copies the code section into the run and asks about code that looks packed. False when the analysis stops there:
// no memory, an empty or unreadable section, or the user declined.
bool Copycode(Analysisrun& run) {
  Module& module = *run.module;
  run.codebase = module.codebase;
  run.codesize = module.codesize;
  run.copy = Buffer<uint8_t>(run.codesize);
  if (!run.copy) {
    Error("Unable to allocate %li bytes of memory", static_cast<long>(run.codesize));
    return false;
  }
  if (!Readcode(run)) return false;
  Repaintanalysedcode();
  if (Lookscompressed(run) && !Askanalysecompressed(Shortname(module))) {
    Freemap(module);
    return false;
  }
  if (gDisasmsyntax == SYNTAX_HLA) Scanlistedobjects(module, run.copy.span());
  return true;
}

// The module's analysis map, kept from an earlier analysis, and the run's own arrays, a byte per byte of code each.
// False when memory is short.
bool Allocatemaps(Analysisrun& run) {
  Module& module = *run.module;
  run.seeds.reserve(kSeedsreserved);
  run.dwordtables.reserve(kDwordtablesreserved);
  if (module.analysismap == nullptr) {
    Buffer<uint8_t> map(run.codesize);
    if (map) module.analysismap = map.release();
  }
  run.marks = Buffer<uint8_t>(run.codesize);
  run.commands = Buffer<uint8_t>(run.codesize);
  if (!module.analysismap || !run.marks || !run.commands) {
    Freemap(module);
    Error("Unable to allocate %li bytes of memory", 2L * static_cast<long>(run.codesize));
    return false;
  }
  run.map = module.analysismap;
  return true;
}

// Marks what the module's headers tell before any command is decoded.
void Markfromheaders(Analysisrun& run) {
  const Module& module = *run.module;
  Markhints(run);
  Markrelocations(run);
  Showprogress(module, PROGRESS_HINTS);
  Markimportslots(run);
  Showprogress(module, PROGRESS_IMPORTSLOTS);
  Markimportdirectory(run);
  Markexportdirectory(run);
  Showprogress(module, PROGRESS_DIRECTORIES);
}

// The phases that decode the code: following, procedures, structure, their items and the calls' comments. False
// when the user interrupted.
bool Decodephases(Analysisrun& run, Analysisresults& results) {
  const Checkpoints points = Choosecheckpoints();
  Preparefollowing(run);
  Startphase(run, PROGRESS_VALIDATION, points.following);
  if (!Validatecommands(run)) return false;
  Pushseeds(run);
  Startphase(run, points.following, points.procedures);
  if (!Followcode(run)) return false;
  Enddiscovery(run);

  Repaintanalysedcode();
  Startphase(run, points.procedures, points.structure);
  if (!Recogniseprocedures(run, results)) return false;
  Repaintanalysedcode();
  Startphase(run, points.structure, PROGRESS_LOOPSEND);
  if (gAnalysestructure) {
    Recogniseswitches(run, results);
    if (!Recogniseloops(run, results)) return false;
  }
  Repaintanalysedcode();
  Startphase(run, PROGRESS_LOOPSEND, PROGRESS_ITEMSEND);
  if (!Addprocedureitems(run, results)) return false;
  return !gKnownloaded || Commentcalls(run, results);
}

// Marks the tables of dwords, leaves only whole items in the map, and publishes the names, the summary and the
// checksum by which a later session knows the code unchanged.
void Finish(Analysisrun& run, const Analysisresults& results) {
  Module& module = *run.module;
  Showprogress(module, PROGRESS_DWORDTABLES);
  Markdwordtables(run);
  Showprogress(module, PROGRESS_NORMALISE);
  Normalisemap(run.map, run.codesize);

  Mergequicknamesex(NAMEMERGE_PLAIN);
  // The call comments name resource strings; the module's string tables are read again with each analysis.
  if (gKnownloaded) Scanresourcestrings(&module);
  Progress(0, nullptr);
  Summarise(run, results);
  Havecopyofmemory(nullptr, 0, 0);
  module.codecrc =
      Calculatecrc(run.copy.data(), run.codebase, run.codesize, &module, module.base - module.preferredbase);
}

}  // namespace

int Analysecode(Module* module) {
  if (module == nullptr) return -1;
  if (module->codebase == 0 || module->codesize < kMincode) return 0;
  Analysisrun run;
  run.module = module;
  if (!Copycode(run) || !Allocatemaps(run)) return -1;

  module->codecrc = 0;
  const Busycursor busy;
  Showprogress(*module, PROGRESS_START);
  Havecopyofmemory(run.copy.data(), run.codebase, run.codesize);
  std::fill_n(run.map, run.codesize, uint8_t{0});
  Forgetoldresults(run);
  Markfromheaders(run);
  Analysisresults results;
  if (!Decodephases(run, results)) return Abandon(run);
  Finish(run, results);
  return 0;
}
