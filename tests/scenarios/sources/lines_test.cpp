// Debugging by source line: a breakpoint set on a line of main.c stops the program there, F4 runs on to a later line,
// and Ctrl+F5 goes from a line to its code in the disassembler and from the disassembler to the line.
#include <windows.h>

#include <string>
#include <string_view>

#include "scenario.h"
#include "sources/sourcewindow.h"

namespace {

// The EIP line of the registers, as the CPU window's register pane copies them.
std::string Eipline(Program& karveth) {
  karveth.press("Alt+C");  // in front of the log, which reading it brings forward
  const HWND cpu = Waitchild(karveth.window(), "CPU - main thread");
  REQUIRE(cpu);
  const std::string copied = Copyregisters(karveth, cpu);
  const size_t eip = copied.find("EIP ");
  REQUIRE(eip != std::string::npos);
  return copied.substr(eip, copied.find_first_of("\r\n", eip) - eip);
}

// The selected command of the disassembler as Ctrl+C copies it, once it holds TEXT (or the last copy, once the
// patience has run out).
std::string Copiedcommand(Program& karveth, std::string_view text) {
  std::string copied;
  Eventually([&] { return (copied = Copyselection(karveth)).find(text) != std::string::npos; });
  return copied;
}

}  // namespace

TEST_CASE("Source lines: F2 on a line stops there, F4 runs to a later line, Ctrl+F5 goes to the line's code") {
  Program karveth = Debugger("sourcelines.exe", {.files = {"debuggees\\main.c"},
                                                 .texts = {{"karveth.ini",
                                                            "[Settings]\nShow ARG and LOCAL in procedures=1\n"
                                                            "[Placement]\nKarvTest=0,0,1280,900,1\n"}}});
  Expectlog(karveth, {"Debugging information"});
  sources::Openmainsource(karveth);
  sources::Gotoline(karveth, 5);  // gTotal += value;, in Add, which the loop calls three times
  karveth.press("F2");
  karveth.screenshot("line-breakpoint");
  karveth.press("F9");
  // The line's code follows Add's frame set-up.
  CHECK(Countinlog(karveth, "(sourceli.Add+3)", 1) == 1);
  const std::string atbreakpoint = Eipline(karveth);
  // Two commands below EIP, Add reads its argument, in this picture.
  karveth.screenshot("argument");

  // The disassembler shows the source line of EIP's command as its comment.
  const HWND code = Disassembleratip(karveth);
  karveth.openpopup({60, 40}, code);
  karveth.pickpopup({"View", "Source as comments"});
  karveth.type("*");
  const std::string command = Copiedcommand(karveth, "gTotal += value;");
  CHECK_MESSAGE(command.find("gTotal += value;") != std::string::npos, command);
  // Add reads its argument by name within its first commands after the frame set-up.
  for (int i = 0; i < 3; ++i) karveth.press("Shift+Down");
  const std::string body = Copiedcommand(karveth, "ARG.value");
  CHECK_MESSAGE(body.find("ARG.value") != std::string::npos, body);
  karveth.type("*");
  // Ctrl+F5 there shows that line in the source window, marked as EIP's in this picture, and Ctrl+F5 in the source
  // window goes back to the disassembler.
  karveth.press("Ctrl+F5");
  sources::Expectactive(karveth, "Source - main.c (");
  karveth.screenshot("eip-line");
  karveth.press("Ctrl+F5");
  sources::Expectactive(karveth, "CPU - main thread");

  // Without the breakpoint, F4 on the return runs through the rest of the loop and stops at the return.
  sources::Openmainsource(karveth);
  sources::Gotoline(karveth, 5);
  karveth.press("F2");
  sources::Gotoline(karveth, 12);  // return gTotal == 3 ? 0 : 1;
  karveth.screenshot("eip-on-breakpoint");
  karveth.press("F4");
  std::string atreturn;
  Eventually([&] { return (atreturn = Eipline(karveth)) != atbreakpoint; });
  CHECK_MESSAGE(atreturn != atbreakpoint, atreturn);
  CHECK(Copylog(karveth).find("Process terminated") == std::string::npos);
  CHECK(Countinlog(karveth, "Breakpoint at ", 1) == 1);

  // Ctrl+F5 on the return shows its code in the disassembler.
  sources::Openmainsource(karveth);
  sources::Gotoline(karveth, 12);
  karveth.press("Ctrl+F5");
  sources::Expectactive(karveth, "CPU - main thread");
  karveth.screenshot("return-in-disassembler");

  // The rest of the program runs to its end with the breakpoint gone.
  karveth.press("F9");
  Expectlog(karveth, {"Process terminated, exit code 0"});
}
