// Debug information as a person meets it: a program with Borland data gets the names of its procedures, globals,
// arguments and locals; a program with a PDB gets names and source lines through the system's symbol handler.
#include <windows.h>

#include <string>
#include <string_view>

#include "scenario.h"
#include "sources/sourcewindow.h"

namespace {

// Karveth on a program, its frame filling the screen; it pauses at the program's entry, where the main module has
// been analysed, unless the settings say otherwise.
Program Start(std::string_view program, std::string settings = {}, std::vector<std::string> files = {}) {
  Setup setup;
  setup.files = std::move(files);
  setup.texts = {{"karveth.ini", "[Settings]\n" + settings + "[Placement]\nKarvTest=0,0,1280,900,1\n"}};
  return Debugger(program, std::move(setup));
}

// Paused at the system's start-up breakpoint instead, before the main module's analysis.
constexpr const char* kStartuppause = "First pause=0\n";

// The CPU window, in front, with its disassembler focused.
HWND Cpu(Program& karveth) {
  karveth.press("Alt+C");
  HWND cpu = Waitchild(karveth.window(), "CPU");
  REQUIRE(cpu);
  return cpu;
}

// Selects the command at an expression in the CPU window's disassembler.
HWND Follow(Program& karveth, std::string_view expression) {
  HWND cpu = Cpu(karveth);
  HWND disassembler = FindWindowExA(cpu, nullptr, "ACPUASM", nullptr);
  REQUIRE(disassembler);
  karveth.click({100, 30}, Button::left, false, disassembler);  // takes the focus from another pane
  Followexpression(karveth, "Enter expression to follow", expression);
  Settle(karveth.window());
  return cpu;
}

// What the information pane says of the command at an expression.
std::string Informationat(Program& karveth, std::string_view expression) {
  HWND information = FindWindowExA(Follow(karveth, expression), nullptr, "ACPUINFO", nullptr);
  REQUIRE(information);
  Clearclipboard();
  karveth.openpopup({40, 8}, information);
  karveth.pickpopup({"Copy pane to clipboard"});
  karveth.expectclipboard("=");
  return karveth.clipboard();
}

// The disassembler's selection, widened by `more` commands, as Ctrl+C copies it.
std::string Copycode(Program& karveth, int more) {
  for (int i = 0; i < more; ++i) karveth.press("Shift+Down");
  return Copyselection(karveth);
}

}  // namespace

TEST_CASE("Debug information: Borland data names a program's procedures, globals, arguments and locals") {
  Program karveth = Start("painter.exe", "Show ARG and LOCAL in procedures=1\nAnalyse main module automatically=1\n");
  // The data names the main program, where the program pauses once its module is analysed.
  Expectlog(karveth, {"  Debugging information (Borland format) available", "Main program", "Analysing painter"});
  karveth.screenshot("borland-opened");

  // The call of Paint and the push of its argument Area name them.
  const std::string call = Informationat(karveth, "40100C");
  CHECK_MESSAGE(call.find("painter.Paint") != std::string::npos, call);
  const std::string push = Informationat(karveth, "401002");
  CHECK_MESSAGE(push.find("painter.Area") != std::string::npos, push);
  // Paint's commands show its locals and arguments by name.
  Follow(karveth, "40110C");
  const std::string locals = Copycode(karveth, 1);
  CHECK_MESSAGE(locals.find("[LOCAL.rc.right]") != std::string::npos, locals);
  CHECK_MESSAGE(locals.find("[ARG.count]") != std::string::npos, locals);
  karveth.screenshot("borland-locals");
  // The analysis comments the call of Paint with its arguments by their names.
  HWND cpu = Follow(karveth, "401000");
  const std::string arguments = Copycode(karveth, 3);
  for (const char* argument : {"hwnd", "prc", "count"})
    CHECK_MESSAGE(arguments.find(argument) != std::string::npos, arguments);
  SetWindowPos(karveth.window(), HWND_TOP, 0, 0, 1280, 900, SWP_SHOWWINDOW);
  SendMessageA(GetParent(cpu), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(cpu), 0);
  Settle(karveth.window());
  karveth.screenshot("borland-arguments");
}

TEST_CASE("Debug information: damaged Borland data gives no names and no error box") {
  Program karveth = Start("damaged.exe", kStartuppause);
  Expectlog(karveth, {"System startup breakpoint"});
  const std::string call = Informationat(karveth, "40100C");
  CHECK_MESSAGE(call.find("Paint") == std::string::npos, call);
  CHECK(Copylog(karveth).find("Borland format") == std::string::npos);
  karveth.expectnowindow("Error");
}

TEST_CASE("Debug information: a program with a PDB gets names and source lines through the symbol handler") {
  Program karveth = Start("pdbprog.exe", kStartuppause, {"pdbprog.pdb"});
  Expectlog(karveth, {"  Debugging information (PDB format) available"});
  const std::string call = Informationat(karveth, "401559");
  karveth.screenshot("pdb-main");
  CHECK_MESSAGE(call.find("Sumofsquares") != std::string::npos, call);
  // The PDB names its source file by the path where it was compiled, which this machine does not have.
  const std::string files = sources::Sourcefiles(karveth, "pdbprog.c");
  CHECK_MESSAGE(files.find("(Absent)") != std::string::npos, files);
  karveth.screenshot("pdb-source-files");
}
