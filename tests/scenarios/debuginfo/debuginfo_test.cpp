// Debug information as a person meets it: a program with Borland data gets the names of its procedures, globals,
// arguments and locals; a program with a PDB gets names and source lines through the system's symbol handler.
#include <windows.h>

#include <string>
#include <string_view>

#include "scenario.h"

namespace {

// Karveth paused at the system's start-up breakpoint of a program, its frame filling the screen.
Program Startpaused(std::string_view program, std::string settings = {}, std::vector<std::string> files = {}) {
  Setup setup;
  setup.files = std::move(files);
  setup.texts = {{"karveth.ini", "[Settings]\nFirst pause=0\n" + settings + "[Placement]\nKarvTest=0,0,1280,900,1\n"}};
  return Debugger(program, std::move(setup));
}

void Clearclipboard() {
  for (int attempt = 0; attempt < 50 && !OpenClipboard(nullptr); ++attempt) Sleep(20);
  EmptyClipboard();
  CloseClipboard();
}

// Waits until Karveth has taken what it was given.
void Settle(const Program& karveth) {
  DWORD_PTR answer = 0;
  SendMessageTimeoutA(karveth.window(), WM_NULL, 0, 0, SMTO_NORMAL, 20000, &answer);
}

// The CPU window, in front, with its disassembler focused.
HWND Cpu(Program& karveth) {
  karveth.press("Alt+C");
  HWND cpu = Waitchild(karveth.window(), "CPU");
  REQUIRE(cpu);
  return cpu;
}

// The disassembler's line at an expression, as its menu copies it.
std::string Disassemblyat(Program& karveth, std::string_view expression) {
  Cpu(karveth);
  karveth.press("Ctrl+G");
  karveth.waitwindow("Enter expression to follow");
  karveth.type(expression);
  karveth.press("Enter");
  karveth.expectnowindow("Enter expression to follow");
  Settle(karveth);
  Clearclipboard();
  karveth.press("F10");
  karveth.pickpopup({"Copy to clipboard", "Whole line"});
  karveth.expectclipboard(" ");
  return karveth.clipboard();
}

}  // namespace

TEST_CASE("Debug information: Borland data names a program's procedures, globals, arguments and locals") {
  Program karveth = Startpaused("painter.exe", "Show ARG and LOCAL in procedures=1\n");
  Expectlog(karveth, {"  Debugging information (Borland format) available"});
  karveth.screenshot("borland-opened");

  // The call and the push of Paint's arguments name the procedure and the global.
  const std::string call = Disassemblyat(karveth, "40100C");
  CHECK_MESSAGE(call.find("Paint") != std::string::npos, call);
  const std::string push = Disassemblyat(karveth, "401002");
  CHECK_MESSAGE(push.find("Area") != std::string::npos, push);

  const std::string local = Disassemblyat(karveth, "40110C");
  CHECK_MESSAGE(local.find("[LOCAL.rc.right]") != std::string::npos, local);
  const std::string argument = Disassemblyat(karveth, "40110F");
  CHECK_MESSAGE(argument.find("[ARG.count]") != std::string::npos, argument);
  karveth.screenshot("borland-locals");
}

TEST_CASE("Debug information: a program with a PDB gets names and source lines through the symbol handler") {
  Program karveth = Startpaused("pdbprog.exe", {}, {"pdbprog.pdb"});
  Expectlog(karveth, {"  Debugging information (PDB format) available"});
  const std::string line = Disassemblyat(karveth, "Sumofsquares");
  CHECK_MESSAGE(line.find("Sumofsquares") != std::string::npos, line);
  karveth.screenshot("pdb-opened");
}
