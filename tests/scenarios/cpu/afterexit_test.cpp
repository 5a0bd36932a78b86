// The CPU window around the end of a debuggee: the information pane's source line while it runs, the panes once
// it has ended, and Ctrl+F2 after it was closed.
#include <windows.h>

#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "scenario.h"

namespace {

HWND Cpu(Program& karveth) { return Childofclass(karveth.window(), "ACPU"); }

// The addresses that begin the lines of a copy of a disassembler selection, in order.
std::vector<std::string> Lineaddresses(const std::string& copy) {
  std::vector<std::string> addresses;
  std::istringstream lines(copy);
  for (std::string line; std::getline(lines, line);)
    if (line.size() >= 8) addresses.push_back(line.substr(0, 8));
  return addresses;
}

bool Alldifferent(const std::vector<std::string>& addresses) {
  return std::set<std::string>(addresses.begin(), addresses.end()).size() == addresses.size();
}

// For faults.exe with the argument "exit", which ends at once with exit code 3.
Setup Faultssetup() {
  Setup setup;
  setup.arguments = {"exit"};
  setup.texts = {{"karveth.ini", "[Settings]\r\nWarn when terminating process=0\r\n"}};
  return setup;
}

}  // namespace

TEST_CASE("Information pane: a command of a line with debugging information shows its file, line and text") {
  Program karveth = Debugger("sourcelines.exe", {.files = {"debuggees\\main.c"},
                                                 .texts = {{"karveth.ini",
                                                            "[Placement]\nKarvTest=0,0,1280,900,1\n"}}});
  Expectlog(karveth, {"Debugging information"});
  Disassembleratip(karveth);
  Followexpression(karveth, "Enter expression to follow", "Add+3");  // gTotal += value;, after Add's frame set-up
  const std::string text = Copyinformation(karveth, Cpu(karveth), "main.c:5. ");
  CHECK_MESSAGE(text.find("gTotal += value;") != std::string::npos, text);
  karveth.screenshot("information-source-line");
}

TEST_CASE("After the debuggee has ended, the disassembler no longer lists one address on every row") {
  Program karveth = Debugger("faults.exe", Faultssetup());
  Expectlog(karveth, {"Program entry point"});
  const HWND code = Disassembleratip(karveth);
  // Lines at EIP while the program lives: each has its own address.
  karveth.press("Shift+Down Shift+Down Shift+Down");
  const std::vector<std::string> living = Lineaddresses(Copyselection(karveth));
  CHECK(living.size() == 4);
  CHECK(Alldifferent(living));
  karveth.press("F9");
  Expectlog(karveth, {"Process terminated, exit code 3"});
  karveth.press("Alt+C");
  karveth.click({60, 6}, Button::left, false, code);
  karveth.press("Shift+Down Shift+Down Shift+Down");
  // The disassembler of an ended program may show nothing, and then the copy is empty too.
  Clearclipboard();
  karveth.press("Ctrl+C");
  Eventually([&] { return !karveth.clipboard().empty(); });
  const std::string copy = karveth.clipboard();
  karveth.screenshot("disassembler-after-exit");
  CHECK_MESSAGE(Alldifferent(Lineaddresses(copy)), copy);
}

TEST_CASE("Ctrl+F2 after Debug > Close starts the last program again, with its arguments") {
  Program karveth = Debugger("faults.exe", Faultssetup());
  Expectlog(karveth, {"Program entry point"});
  karveth.pickmenu({"Debug", "Close"});
  karveth.expecttitle("Karveth");
  karveth.press("Ctrl+F2");
  karveth.expecttitle("Karveth - faults.exe");
  CHECK(Countinlog(karveth, "Arguments 'exit'", 2) == 2);
  karveth.expectnowindow("Error");
}
