// What start-up reads from its command line and its saved placement, apart from the system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/path.h"

// Splits a command line as the C run-time does: white space separates, double quotes group, 2n backslashes before a
// quote give n backslashes and a quote that groups, 2n+1 give n and a literal quote. The program's own name is the
// first argument.
std::vector<std::string> Splitcommandline(std::string_view line);

struct Startcommand {
  bool servicemode = false;
  uint32_t jitprocessid = 0;  // attach to this process, 0 none
  uint32_t jitevent = 0;      // the event to signal after that attach, 0 none
  bool debuggee = false;      // the first argument names a debuggee
  Path exepath;               // with ".exe" when it had no extension
  std::string arguments;      // the later arguments, joined by single blanks
};

// Reads the arguments after the program's name.
Startcommand Parsestartcommand(const std::vector<std::string>& arguments);

struct Placement {
  int left, top, width, height;
  bool maximised;
};

// The frame's placement: the default centred one, changed by the values of a saved "left,top,width,height,maximised"
// text (NULL: none saved), then kept on the screen and within the minimum size.
Placement Frameplacement(const char* saved, int screenwidth, int screenheight);

// Whether a DLL copy of version `local` ought to give way to the system's copy of version `system`: the first
// differing of the four numbers decides, as a weighted score.
bool Isolderversion(std::string_view local, std::string_view system);
