#include "tests/fake/analyserhost.h"

#include "analysis/analyser/host.h"

Fakeanalyserhost gFakeanalyserhost;

bool Analysisinterruptkey() {
  Fakeanalyserhost& host = gFakeanalyserhost;
  return host.interruptafter >= 0 && host.checks++ >= host.interruptafter;
}

bool Askanalysecompressed(std::string_view) {
  ++gFakeanalyserhost.questions;
  return gFakeanalyserhost.analysecompressed;
}

void Repaintanalysedcode() { ++gFakeanalyserhost.repaints; }

Busycursor::Busycursor() {}
Busycursor::~Busycursor() {}
