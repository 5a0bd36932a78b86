#include "views/cpu/analysisedit.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "analysis/callpairs/callpairs.h"
#include "analysis/records/jumpreferences.h"
#include "base/buffer.h"
#include "engine/breakpoints/hittrace.h"
#include "engine/session/session.h"
#include "karveth/analysis.h"
#include "karveth/breakpoints.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"

namespace {

constexpr std::array kAnalysernames = {NAMETYPE_ANALYSERCOMMENT, NAMETYPE_ARGCOMMENT, NAMETYPE_LOOPS,
                                       NAMETYPE_CASEVALUE};

void Forgetrange(uint32_t start, uint32_t end) {
  for (const int type : kAnalysernames) Deletenamerange(start, end, type);
  Deletesorteddatarange(&gProcedures, start, end);
  Deletesorteddatarange(&gSwitches, start, end);
  Deletecallpairs(start, end);
}

}  // namespace

void Removemoduleanalysis(Module& module) {
  const uint32_t end = module.base + module.size;
  Forgetrange(module.base, end);
  Deletejumpreferences(&module);
  Freebuffer(module.analysismap);
  if (module.hittracemap) Freehittrace(&module);
}

void Removerangeanalysis(uint32_t start, uint32_t end) {
  if (end <= start) return;
  Forgetrange(start, end);
  uint32_t left = 0;
  if (uint8_t* map = Finddecode(start, &left)) std::memset(map, 0, std::min(left, end - start));
  if (Findhittrace(start, nullptr, nullptr)) Modifyhittrace(start, end, HITTRACE_REMOVE);
}

void Removeobjectscan(const Module& module) {
  Deletenamerange(module.base, module.base + module.size, NAMETYPE_LIBRARY);
  Deletenamerange(module.base, module.base + module.size, NAMETYPE_LIBCOMMENT);
}

int Addanalysishint(uint32_t start, uint32_t size, uint32_t type) {
  if (size == 0) return -1;
  const Analysishint hint{start, size, type};
  return Addsorteddata(&gAnalysishints, &hint) ? 0 : -1;
}

int Deleteanalysishints(uint32_t start, uint32_t end) {
  int deleted = 0;
  while (const auto* hint = static_cast<const Analysishint*>(Findsorteddatarange(&gAnalysishints, start, end))) {
    Deletesorteddata(&gAnalysishints, hint->address);
    ++deleted;
  }
  return deleted;
}

bool Hashint(uint32_t start, uint32_t end) {
  return end > start && Findsorteddatarange(&gAnalysishints, start, end) != nullptr;
}
