// The stand-in behind tests/fake/breakpoints.h.
#include "tests/fake/breakpoints.h"

#include "engine/registers/debugregisters.h"
#include "karveth/breakpoints.h"

#define KARVETH_WEAK __attribute__((weak))

Fakeboxes gFakeboxes;

// Assigning a fresh object also restores dialogfrees to -1, so the dialog counts as cancelled
// again.
void Resetfakeboxes() { gFakeboxes = Fakeboxes{}; }

Heldcode::Heldcode() { ++gFakeboxes.holds; }
Heldcode::~Heldcode() {}

Answer Askuser(const char* title, const char* text, Askstyle style) {
  gFakeboxes.titles.emplace_back(title);
  gFakeboxes.texts.emplace_back(text);
  // A notice is recorded like a question but returns before the script is touched, so a test lists
  // answers for the questions alone.
  if (style == ASK_NOTICE) return ANSWER_YES;
  if (gFakeboxes.answers.empty()) return ANSWER_NO;
  const Answer answer = gFakeboxes.answers.front();
  gFakeboxes.answers.pop_front();
  return answer;
}

void Showincpu(uint32_t address, int32_t) { gFakeboxes.shown.push_back(address); }

void Breakpointschanged(bool repaint) {
  ++gFakeboxes.changes;
  if (repaint) ++gFakeboxes.repaints;
}

Busytracing::Busytracing() : status_(0) {}
Busytracing::~Busytracing() {}

void Pauseaftercorruption() { ++gFakeboxes.pauses; }

int Rewritedebugregisters(const char*) {
  ++gFakeboxes.rewrites;
  return 0;
}

int Hardbreakpoints(int) {
  ++gFakeboxes.dialogs;
  // The call is counted even when the dialog is cancelled. Otherwise dialogfrees indexes gHardbp
  // directly, so it must be a valid slot.
  if (gFakeboxes.dialogfrees < 0) return -1;
  gHardbp[gFakeboxes.dialogfrees] = {};
  return 0;
}

// Weak, so that a program that links another definition uses that one instead of failing on a
// duplicate symbol.
KARVETH_WEAK int gHardbpsupported = 1;
