// The native stand-in for what the breakpoint code asks of the running debuggee and the windows: it answers the
// boxes from a script and keeps what was asked and shown, for the tests to read.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/breakpoints/effects.h"

struct Fakeboxes {
  std::deque<Answer> answers;  // taken in order by the questions (not by notices); No when none is left
  std::vector<std::string> titles;
  std::vector<std::string> texts;
  std::vector<uint32_t> shown;  // addresses shown in the CPU window
  int holds = 0;                // Heldcode scopes entered
  int changes = 0;              // Breakpointschanged calls
  int repaints = 0;             // of them with a repaint
  int rewrites = 0;             // Rewritedebugregisters calls
  int pauses = 0;               // Pauseaftercorruption calls
  int dialogs = 0;              // Hardbreakpoints calls
  int dialogfrees = -1;         // the slot that the dialog frees, -1 none (it is then cancelled)
};

extern Fakeboxes gFakeboxes;

// Forgets the script and what was recorded.
void Resetfakeboxes();
