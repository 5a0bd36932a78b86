#include "analysis/analyser/run.h"

#include <algorithm>

#include "analysis/analyser/host.h"
#include "base/bytes.h"
#include "karveth/messages.h"

uint32_t Analysisrun::dword(uint32_t offset) const {
  if (uint64_t{offset} + 4 > codesize) return 0;
  return Load<uint32_t>(&copy[offset]);
}

void Markitem(Analysisrun& run, uint32_t offset, uint8_t start, uint32_t size, uint8_t continuation) {
  if (size == 0 || uint64_t{offset} + size > run.codesize) return;
  run.map[offset] = start;
  std::fill_n(run.map + offset + 1, size - 1, continuation);
}

void Marktext(Analysisrun& run, uint32_t offset, uint32_t size, uint8_t start, uint8_t continuation) {
  const uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{offset} + size, run.codesize));
  for (uint32_t piece = offset; piece < end; piece += ANA_TEXTPIECE)
    Markitem(run, piece, start, std::min<uint32_t>(ANA_TEXTPIECE, end - piece), continuation);
}

void Startphase(Analysisrun& run, int start, int end) {
  run.phasestart = start;
  run.phaseend = end;
  run.nextcheck = 0;
}

bool Checkprogress(Analysisrun& run, uint32_t position) {
  if (run.interrupted) return true;
  if (static_cast<int64_t>(position) < run.nextcheck) return false;
  run.nextcheck = static_cast<int>(position) + ANALYSIS_CHECKSTEP;
  if (Analysisinterruptkey()) {
    run.interrupted = true;
    return true;
  }
  const int64_t permille =
      run.phasestart + int64_t{position} * (run.phaseend - run.phasestart) / std::max<uint32_t>(run.codesize, 1);
  Showprogress(*run.module, static_cast<int>(permille));
  return false;
}

void Showprogress(const Module& module, int permille) {
  Progress(permille, "Analysing %.*s$press SPACE to interrupt", MODULE_SHORTNAMELEN, module.shortname);
}
