// The commands of the main frame: what the menu, the toolbar and the global keys can do. The menu and key tables name
// these; commands.cpp carries each one out.
#pragma once

#include <cstdint>

enum class Command : uint8_t {
  none,
  // File
  open, attach, exit, closeprogram,
  // View
  log, modules, memory, heap, threads, windows, handles, cpu, seh, patches, callstack, breakpoints, watches,
  references, runtrace, source, sourcefiles, viewfile, viewtextfile,
  // Debug
  run, pause, restart, closeprocess, stepinto, stepover, animateinto, animateover, tillreturn, tilluser,
  openruntrace, traceinto, traceover, tracecondition, closeruntrace, hardbreakpoints, inspect, calldll, arguments,
  implibs, symbolpath, stopanimation, gotoaddress,
  // Options
  appearance, options, jit, explorer,
  // Window
  topmost, cascade, tilehorizontal, tilevertical, arrangeicons, closewindow, maximise, nextwindow,
  // Help
  about, helpcontents, selectapihelp, openapihelp,
};

// Carries out a command of the menu, the toolbar or a global key. `shift` passes a pending exception to the debuggee
// on the run and step commands.
void Runcommand(Command command, int shift);
