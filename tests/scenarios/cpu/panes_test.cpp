// The CPU window's panes over panes.exe, stopped three calls deep: editing registers and flags, the stack's return
// addresses, lock and push, the information pane's jump sources, and the dump pane's go-to, history, edits and labels.
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "scenario.h"

namespace {

// Where panes.exe's commands lie: Inner and its JE, the JE's target, and the two jumps to Again.
constexpr char kInner[] = "00401047";
constexpr char kReached[] = "0040105B";
constexpr char kMiddlereturn[] = "00401045";
constexpr char kFirstjump[] = "00401072";

HWND Pane(Program& karveth, const char* windowclass) {
  HWND pane = FindWindowExA(Maincpu(karveth), nullptr, windowclass, nullptr);
  REQUIRE(pane);
  return pane;
}

// Karveth on panes.exe, paused at its entry, with the paths of jumps shown.
Program Startpanes() {
  Setup setup;
  setup.texts = {{"karveth.ini",
                  "[Settings]\r\nWarn when terminating process=0\r\nShow jump path=1\r\n"
                  "Show jumpfrom path=1\r\n[Placement]\r\nKarvTest=0,0,1280,900,1\r\n"}};
  return Debugger("panes.exe", std::move(setup));
}

// Runs to the breakpoint on Inner, reached through Outer and Middle.
void Runtoinner(Program& karveth) {
  Disassembler(karveth);
  Followexpression(karveth, "Enter expression to follow", "Inner");
  karveth.press("F2 F9");
  Expectlog(karveth, {"Breakpoint at panes.Inner"});
  karveth.press("Alt+C");
  Registersholding(karveth, Maincpu(karveth), std::string("EIP ") + kInner);
}

// The value of a register in the registers pane's copy, as "0012FF70".
std::string Registervalue(const std::string& registers, std::string_view name) {
  const size_t at = registers.find(std::string(name) + " ");
  REQUIRE(at != std::string::npos);
  return registers.substr(at + name.size() + 1, 8);
}

}  // namespace

TEST_CASE(
    "Registers pane: a typed EAX is computed with, a flipped Z turns the JE, Alt+Backspace undoes, and FLDPI reads "
    "PI") {
  Program karveth = Startpanes();
  Runtoinner(karveth);
  Stepto(karveth, "F7", "00401048");
  Stepto(karveth, "F7", "0040104A");
  Stepto(karveth, "F7", "0040104C");
  Stepto(karveth, "F7", "0040104D");  // over INC EAX
  karveth.screenshot("inc-changed");  // EAX, EIP, EFL and the flags that changed stand out

  HWND registers = Pane(karveth, "ACPUREG");
  karveth.click({50, 22}, Button::left, false, registers);  // EAX
  karveth.type("5");
  karveth.waitwindow("Modify EAX");
  karveth.press("Enter");
  karveth.expectnowindow("Modify EAX");
  Registersholding(karveth, Maincpu(karveth), "EAX 00000005");
  std::string shown = Stepto(karveth, "F7", "0040104F");  // ADD EAX,EAX with the new value
  CHECK_MESSAGE(shown.find("EAX 0000000A") != std::string::npos, shown);
  shown = Stepto(karveth, "F7", "00401052");  // CMP EAX,2 leaves Z clear
  CHECK_MESSAGE(shown.find("Z 0") != std::string::npos, shown);

  karveth.click({50, 22}, Button::left, false, registers);
  karveth.press("Down Down Down Down Down Down Down Down Down Down Down Down");  // through EIP, C, P and A to Z
  karveth.press("Enter");
  Registersholding(karveth, Maincpu(karveth), "Z 1");
  karveth.press("Alt+Backspace");
  Registersholding(karveth, Maincpu(karveth), "Z 0");
  karveth.press("Enter");
  Registersholding(karveth, Maincpu(karveth), "Z 1");
  Stepto(karveth, "F7", kReached);  // the JE now jumps
  Stepto(karveth, "F7", "00401060");
  shown = Stepto(karveth, "F7", "00401062");  // over FLDPI
  CHECK_MESSAGE(shown.find("ST0 valid 3.14159") != std::string::npos, shown);
  CHECK_MESSAGE(shown.find("PI") != std::string::npos, shown);
  karveth.screenshot("fldpi");  // PI in grey beside ST0

  karveth.click({40, 6}, Button::left, false, registers);  // the title: MMX
  Registersholding(karveth, Maincpu(karveth), "MM0 ");
  karveth.click({40, 6}, Button::left, false, registers);  // 3DNow!
  karveth.screenshot("registers-3dnow");
  karveth.click({40, 6}, Button::left, false, registers);  // back to the FPU
  Registersholding(karveth, Maincpu(karveth), "FST ");
  karveth.press("F9");
  Expectlog(karveth, {"Process terminated, exit code 1"});
}

TEST_CASE("Stack pane: Enter follows a return address, Lock stack keeps the pane, Push DWORD stores below ESP") {
  Program karveth = Startpanes();
  Runtoinner(karveth);
  HWND stack = Pane(karveth, "ACPUSTACK");
  karveth.click({60, 6}, Button::left, false, stack);  // ESP, the top line: the return address into Middle
  std::string line = Copyselection(karveth);
  CHECK_MESSAGE(line.find(std::string(kMiddlereturn)) != std::string::npos, line);
  CHECK_MESSAGE(line.find("RETURN to ") != std::string::npos, line);
  CHECK_MESSAGE(line.find(" from ") != std::string::npos, line);
  const std::string top = line;

  // Ctrl+G to code is refused, and the pane stays where it was.
  Followexpression(karveth, "Enter expression to follow in Stack", "Inner");
  karveth.screenshot("outside-stack");  // "Address outside the stack" in the status line
  CHECK(Copyselection(karveth).substr(0, 8) == top.substr(0, 8));

  karveth.openpopup({60, 6}, stack);
  karveth.pickpopup({"Lock stack"});
  karveth.screenshot("stack-locked");  // the address column reads "Locked"
  Stepto(karveth, "F7", "00401048");   // PUSH EBP lowers ESP
  karveth.click({60, 6}, Button::left, false, stack);
  CHECK(Copyselection(karveth).substr(0, 8) == top.substr(0, 8));  // the locked pane did not follow ESP
  karveth.openpopup({60, 6}, stack);
  karveth.pickpopup({"Unlock stack"});

  const std::string before = Copyregisters(karveth, Maincpu(karveth));
  const unsigned long esp = std::stoul(Registervalue(before, "ESP"), nullptr, 16);
  karveth.openpopup({60, 6}, stack);
  karveth.pickpopup({"Push DWORD"});
  karveth.waitwindow("Enter value to push");
  karveth.type("12345678");
  karveth.press("Enter");
  karveth.expectnowindow("Enter value to push");
  char lowered[16];
  std::snprintf(lowered, sizeof lowered, "ESP %08lX", esp - 4);
  Registersholding(karveth, Maincpu(karveth), lowered);
  karveth.click({60, 6}, Button::left, false, stack);  // the pane followed ESP
  line = Copyselection(karveth);
  CHECK_MESSAGE(line.find("12345678") != std::string::npos, line);

  // Back on the return address, Enter shows it in the disassembler.
  karveth.press("Down");
  karveth.press("Down");
  line = Copyselection(karveth);
  REQUIRE_MESSAGE(line.find("RETURN to ") != std::string::npos, line);
  karveth.press("Enter");
  line = Copyselection(karveth);
  CHECK_MESSAGE(line.starts_with(kMiddlereturn), line);
}

TEST_CASE("Stack pane: the frames of three calls and the program's two SE records are named") {
  Program karveth = Startpanes();
  Runtoinner(karveth);
  HWND stack = Pane(karveth, "ACPUSTACK");
  karveth.click({60, 6}, Button::left, false, stack);
  std::string lines;  // the three returns, then the SE records, a line at a time
  for (int line = 0; line < 10; ++line) {
    lines += Copyselection(karveth);
    karveth.press("Down");
  }
  CHECK_MESSAGE(lines.find("RETURN to panes.Outer+") != std::string::npos, lines);
  CHECK_MESSAGE(lines.find("RETURN to panes.") != std::string::npos, lines);
  CHECK_MESSAGE(lines.find("Pointer to next SEH record") != std::string::npos, lines);
  CHECK_MESSAGE(lines.find("SE handler") != std::string::npos, lines);
  CHECK_MESSAGE(lines.find("End of SEH chain") != std::string::npos, lines);
  karveth.screenshot("stack-frames");  // the frame brackets join from line to line
}

TEST_CASE("Information pane: a jump target lists its sources, and the menu goes to one") {
  Program karveth = Startpanes();
  Runtoinner(karveth);
  HWND code = Pane(karveth, "ACPUASM");
  karveth.click({60, 6}, Button::left, false, code);  // the program was analysed when it was loaded
  Followexpression(karveth, "Enter expression to follow", "Again");
  const std::string text = Copyinformation(karveth, Maincpu(karveth), "Jumps from ");
  karveth.screenshot("jumps-to-selection");  // the path from both jumps up to Again
  // The first source, as the line names it: "Jumps from Again+9, Again+0B". The copy leaves out empty lines, and
  // only the operand lines come before the sources, so the sources' row is the count of lines before them.
  const size_t heading = text.find("Jumps from ");
  const size_t first = heading + std::string_view("Jumps from ").size();
  const std::string source = text.substr(first, text.find_first_of(",\r\n", first) - first);
  int row = 0;
  for (size_t at = text.find('\n'); at < heading; at = text.find('\n', at + 1)) ++row;
  karveth.openpopup({40, 8 + 13 * row}, Pane(karveth, "ACPUINFO"));
  karveth.screenshot("jump-sources-menu");
  karveth.pickpopup({"Go to JNZ from " + source});
  const std::string line = Copyselection(karveth);
  CHECK_MESSAGE(line.starts_with(kFirstjump), line);
  karveth.screenshot("jump-path");  // the selected JNZ's path to Again
}

TEST_CASE("Dump pane: go to, back and forth, an edit with its backup, a relative origin and a label") {
  Program karveth = Startpanes();
  Runtoinner(karveth);
  HWND dump = Pane(karveth, "ACPUDUMP");
  constexpr POINT kFirstbyte{76, 24};  // of the top line
  karveth.click(kFirstbyte, Button::left, false, dump);
  Followexpression(karveth, "Enter expression to follow in Dump", "Values+200");  // far below the view
  Followexpression(karveth, "Enter expression to follow in Dump", "Values");
  auto topline = [&] {
    karveth.click(kFirstbyte, Button::left, false, dump);
    return Copyselection(karveth);
  };
  std::string bytes = topline();
  CHECK_MESSAGE(bytes.starts_with("00402000 "), bytes);
  karveth.press("Minus");
  bytes = topline();
  CHECK_MESSAGE(!bytes.starts_with("00402000 "), bytes);
  karveth.press("Plus");
  bytes = topline();
  CHECK_MESSAGE(bytes.starts_with("00402000 "), bytes);

  auto selectall = [&] {
    karveth.openpopup(kFirstbyte, dump);
    karveth.pickpopup({"Copy", "Select all"});
  };
  selectall();
  karveth.press("Ctrl+E");
  karveth.waitwindow("Edit data at 00402000");
  karveth.type("AABB");
  karveth.press("Enter");
  karveth.expectnowindow("Edit data at");
  bytes = Copyselection(karveth);
  CHECK_MESSAGE(bytes.find("AA BB 33 44") != std::string::npos, bytes.substr(0, 200));
  karveth.screenshot("dump-edited");                  // the changed bytes stand out
  karveth.click({20, 6}, Button::left, false, dump);  // column 0's title: the backup
  karveth.screenshot("dump-backup");
  karveth.click({20, 6}, Button::left, false, dump);
  karveth.press("Alt+Backspace");
  bytes = Copyselection(karveth);
  CHECK_MESSAGE(bytes.find("11 22 33 44") != std::string::npos, bytes.substr(0, 200));

  karveth.click({20, 24}, Button::left, true, dump);  // the top line's address: the origin
  selectall();
  bytes = Copyselection(karveth);
  CHECK_MESSAGE(bytes.find("$ ==>") != std::string::npos, bytes.substr(0, 200));
  CHECK_MESSAGE(bytes.find("$+8") != std::string::npos, bytes.substr(0, 200));

  // A label on the target of Inner's JMP, given in the dump, names the target in the disassembly.
  Followexpression(karveth, "Enter expression to follow in Dump", "401060");
  karveth.click(kFirstbyte, Button::left, false, dump);
  karveth.type(":");
  karveth.waitwindow("Add label at 00401060");
  karveth.type("Loaded");
  karveth.press("Enter");
  karveth.expectnowindow("Add label at ");
  karveth.click({60, 6}, Button::left, false, Pane(karveth, "ACPUASM"));
  Followexpression(karveth, "Enter expression to follow", "Inner+12");  // JMP SHORT to the label
  const std::string jump = Copyselection(karveth);
  CHECK_MESSAGE(jump.find("Loaded") != std::string::npos, jump);
}
