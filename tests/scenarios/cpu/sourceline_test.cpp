// Where a command of a program with debug information comes from: the information pane names the file and line and
// shows its text, and the disassembler's comment column shows the source lines once its title is clicked to "Source".
#include <windows.h>

#include <string>
#include <string_view>

#include "scenario.h"

namespace {

constexpr char kLinetext[] = "gTotal += value;";

void Clearclipboard() {
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
}

HWND Pane(Program& karveth, const char* windowclass) {
  HWND cpu = Waitchild(karveth.window(), "CPU - main thread");
  REQUIRE(cpu);
  HWND pane = FindWindowExA(cpu, nullptr, windowclass, nullptr);
  REQUIRE(pane);
  return pane;
}

// Ctrl+C in the disassembler: the selected line as it shows it.
std::string Copycode(Program& karveth) {
  Clearclipboard();
  karveth.press("Ctrl+C");
  CHECK(Eventually([&] { return !karveth.clipboard().empty(); }));
  return karveth.clipboard();
}

// The information pane, copied once it holds `wanted`.
std::string Information(Program& karveth, std::string_view wanted) {
  HWND information = Pane(karveth, "ACPUINFO");
  std::string text;
  CHECK(Eventually([&] {
    Clearclipboard();
    karveth.openpopup({40, 8}, information);
    karveth.pickpopup({"Copy pane to clipboard"});
    text = karveth.clipboard();
    return text.find(wanted) != std::string::npos;
  }));
  CHECK_MESSAGE(text.find(wanted) != std::string::npos, text);
  return text;
}

}  // namespace

TEST_CASE("Source line: the information pane names the command's line, and the comment column shows it as Source") {
  // The disassembler's column titles are shown, so that the comment title can be clicked.
  Program karveth = Debugger("sourcelines.exe",
                             {.files = {"debuggees\\main.c"},
                              .texts = {{"karveth.ini", "[Settings]\nRestore window positions=1\n"
                                                        "[Appearance]\nCPU Disassembler=-1,-1,1,0,-1\n"
                                                        "[Placement]\nKarvTest=0,0,1280,900,1\n"}}});
  Expectlog(karveth, {"Debugging information"});
  HWND code = Pane(karveth, "ACPUASM");
  karveth.click({60, 40}, Button::left, false, code);
  karveth.press("Ctrl+G");
  karveth.waitwindow("Enter expression to follow");
  karveth.type("Add+3");  // the code of line 5, after Add's frame set-up
  karveth.press("Enter");
  karveth.expectnowindow("Enter expression to follow");
  const std::string information = Information(karveth, "main.c:5. ");
  CHECK_MESSAGE(information.find(kLinetext) != std::string::npos, information);
  karveth.screenshot("source-in-information");

  RECT client{};
  GetClientRect(code, &client);
  const POINT commenttitle{client.right - 40, 6};
  CHECK(Copycode(karveth).find(kLinetext) == std::string::npos);
  karveth.click(commenttitle, Button::left, false, code);  // "Source"
  std::string line = Copycode(karveth);
  CHECK_MESSAGE(line.find(kLinetext) != std::string::npos, line);
  karveth.screenshot("comment-source");
  karveth.click(commenttitle, Button::left, false, code);  // "Profile": nothing traced yet
  line = Copycode(karveth);
  CHECK_MESSAGE(line.find(kLinetext) == std::string::npos, line);
  karveth.screenshot("comment-profile");
  karveth.click(commenttitle, Button::left, false, code);  // back to "Comment"
  karveth.screenshot("comment-comment");
}
