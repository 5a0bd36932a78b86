/*
 * Answers what the analyser asks of its host from the fields of gFakeanalyserhost, and counts the
 * questions, key checks and repaints there. A test sets the answers, runs the analysis and then
 * reads the counters. Nothing here resets them, so a test that needs fresh counts assigns a new
 * Fakeanalyserhost first. The analyser's three tables are also made and destroyed here, apart from
 * that state.
 */
#include "tests/fake/analyserhost.h"

#include "analysis/analyser/host.h"
#include "engine/session/session.h"
#include "karveth/analysis.h"
#include "karveth/sorteddata.h"

Fakeanalyserhost gFakeanalyserhost;

bool Analysisinterruptkey() {
  Fakeanalyserhost& host = gFakeanalyserhost;
  // With interruptafter at 2, the checks numbered 0 and 1 return false and the third returns true,
  // as do those after it. At -1 the first condition already fails, so checks is not counted at
  // all.
  return host.interruptafter >= 0 && host.checks++ >= host.interruptafter;
}

bool Askanalysecompressed(std::string_view) {
  ++gFakeanalyserhost.questions;
  return gFakeanalyserhost.analysecompressed;
}

void Repaintanalysedcode() { ++gFakeanalyserhost.repaints; }

void Destroyanalysistables() {
  for (Sorteddata* table : {&gProcedures, &gSwitches, &gAnalysishints}) Destroysorteddata(table);
}

bool Freshanalysistables() {
  Destroyanalysistables();
  // The calls stop at the first failure, and tables made before it stay until
  // Destroyanalysistables.
  return Createsorteddata(&gProcedures, "Procedure data", sizeof(Proceduredata), 1024, nullptr, nullptr) == 0 &&
         Createsorteddata(&gSwitches, "Switch data", sizeof(Switchdata), 1024, nullptr, nullptr) == 0 &&
         Createsorteddata(&gAnalysishints, "Analysis hints", sizeof(Analysishint), 256, nullptr, nullptr) == 0;
}

Busycursor::Busycursor() {}
Busycursor::~Busycursor() {}
