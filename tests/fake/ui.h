// The native stand-in for the status line, the error box and the log: it keeps what the logic said, for the tests to
// read. Message splits its text at '$' as the real status line does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Fakelogline {
  uint32_t address;
  int highlight;
  std::string text;
};

struct Fakeui {
  std::string status;  // the shown message
  std::string flash;
  int progress = 0;
  std::string progresstext;
  std::vector<std::string> errors;
  std::vector<Fakelogline> log;
};

extern Fakeui gFakeui;

// Forgets everything said so far.
void Resetfakeui();
