// What the scenarios on samples.exe share: Karveth paused at the program's entry, the CPU window, copying the
// disassembler's selected lines and following an expression.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

#include "scenario.h"

namespace samples {

inline constexpr char kFollow[] = "Enter expression to follow";

// Karveth on samples.exe, paused at its entry, the options dialog opening on its "Disasm" page; SETUP adds files.
inline Program Startsamples(Setup setup = {}) {
  setup.texts.push_back({"karveth.ini",
                         "[Settings]\r\nFirst pause=1\r\nLast selected options card=9\r\n"
                         "Warn when terminating process=0\r\n[Placement]\r\nKarvTest=0,0,1024,740,1\r\n"});
  return Debugger("samples.exe", std::move(setup));
}

// Ctrl+C in the disassembler: the selected lines as the pane shows them.
inline std::string Copycode(Program& karveth) { return Copyselection(karveth); }

// Ctrl+G with an expression; the disassembler's selection lands where it points.
inline void Follow(Program& karveth, std::string_view expression) { Followexpression(karveth, kFollow, expression); }

}  // namespace samples
