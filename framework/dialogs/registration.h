// The texts that make the program the system's just-in-time debugger and put it into the Explorer's menu, and how
// the dialogs describe another registered debugger.
#pragma once

#include <string>
#include <string_view>

// The AeDebug "Debugger" command that starts this program for a crashing process; the system fills in the two %ld.
std::string Jitdebuggercommand(std::string_view programpath);
// The shell command that opens a file in this program.
std::string Explorercommand(std::string_view programpath);
// The file name of the debugger that a "Debugger" command starts: directory and arguments dropped, cut at a quote.
std::string Debuggerfilename(std::string_view command);
// The equality the dialogs use for registered commands: ignoring case.
bool Samecommand(std::string_view a, std::string_view b);
