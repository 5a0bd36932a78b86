// Where a command of a program with debug information comes from: the information pane names the file and line and
// shows its text, and the disassembler's comment column shows the source lines once its title is clicked to "Source".
#include <windows.h>

#include <string>
#include <string_view>

#include "scenario.h"

namespace {

constexpr char kLinetext[] = "gTotal += value;";

HWND Pane(Program& karveth, const char* windowclass) {
  HWND cpu = Waitchild(karveth.window(), "CPU - main thread");
  REQUIRE(cpu);
  HWND pane = FindWindowExA(cpu, nullptr, windowclass, nullptr);
  REQUIRE(pane);
  return pane;
}

}  // namespace

TEST_CASE("Source line: the information pane names the command's line, and the comment column shows it as Source") {
  // The CPU window is maximised, wide enough for the comment column, and the disassembler's column titles are shown,
  // so that the comment title can be clicked.
  Program karveth = Debugger("sourcelines.exe", {.files = {"debuggees\\main.c"},
                                                 .texts = {{"karveth.ini",
                                                            "[Settings]\nRestore window positions=1\n"
                                                            "[Appearance]\nCPU Disassembler=-1,-1,1,0,-1\n"
                                                            "[Placement]\nKarvTest=0,0,1280,900,1\n"
                                                            "CPU=0,0,900,700,3\nCPU subwindows=0,0,0,0,0,0,0,0\n"}}});
  HWND code = Pane(karveth, "ACPUASM");
  karveth.click({60, 40}, Button::left, false, code);
  // The code of line 5, after Add's frame set-up.
  Followexpression(karveth, "Enter expression to follow", "Add+3");
  const std::string information = Copyinformation(karveth, GetParent(code), "main.c:5. ");
  CHECK_MESSAGE(information.find(kLinetext) != std::string::npos, information);
  karveth.screenshot("source-in-information");

  RECT client{};
  GetClientRect(code, &client);
  const POINT commenttitle{client.right - 40, 6};
  CHECK(Copyselection(karveth).find(kLinetext) == std::string::npos);
  karveth.click(commenttitle, Button::left, false, code);  // "Source"
  std::string line = Copyselection(karveth);
  CHECK_MESSAGE(line.find(kLinetext) != std::string::npos, line);
  karveth.screenshot("comment-source");
  karveth.click(commenttitle, Button::left, false, code);  // "Profile": nothing traced yet
  line = Copyselection(karveth);
  CHECK_MESSAGE(line.find(kLinetext) == std::string::npos, line);
  karveth.screenshot("comment-profile");
  karveth.click(commenttitle, Button::left, false, code);  // back to "Comment"
  karveth.screenshot("comment-comment");
}
