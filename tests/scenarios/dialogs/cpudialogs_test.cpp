// The dialogs of the CPU window over counter.exe paused at its entry, worked as a user does: the register editor,
// the binary search with its history, assembling over a conditional breakpoint, the command and sequence searches,
// the conditional log breakpoint and the run-trace conditions.
#include <windows.h>

#include <string>

#include "scenario.h"

namespace {

std::string Itemtext(HWND dialog, int id) {
  char text[256] = {};
  GetDlgItemTextA(dialog, id, text, sizeof(text));
  return text;
}

bool Ischecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void Clickitem(Program& karveth, HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  REQUIRE(control);
  karveth.click({6, 5}, Button::left, false, control);
}

void Goto(Program& karveth, const char* expression) {
  Followexpression(karveth, "Enter expression to follow", expression);
}

// Control numbers of the templates, as a user sees them by their place.
constexpr int kHexfield = 3101;
constexpr int kOlder = 3309, kNewer = 3310;
constexpr int kCondition = 4601, kExplanation = 4602, kExpression = 4603;
constexpr int kPausenever = 4605, kLognever = 4608, kLogalways = 4610;

}  // namespace

TEST_CASE("Register dialog: a hexadecimal EAX shows at once as signed, unsigned and four characters; Cancel keeps EAX") {
  Program karveth = Debugger("counter.exe");
  HWND cpu = Waitchild(karveth.window(), "CPU - main thread");
  REQUIRE(cpu);
  HWND registers = FindWindowExA(cpu, nullptr, "ACPUREG", nullptr);
  REQUIRE(registers);
  karveth.click({50, 22}, Button::left, true, registers);  // EAX, the first line under the pane's title
  HWND dialog = karveth.waitwindow("Modify EAX");
  const std::string before = Itemtext(dialog, kHexfield);
  karveth.type("41424344");
  karveth.expectdialogtext("Modify EAX", "1094861636");  // signed and unsigned alike
  for (const char* character : {"A", "B", "C", "D"}) karveth.expectdialogtext("Modify EAX", character);
  karveth.screenshot("register-typed");
  karveth.press("Esc");
  karveth.expectnowindow("Modify EAX");
  karveth.click({50, 22}, Button::left, true, registers);
  dialog = karveth.waitwindow("Modify EAX");
  CHECK(Itemtext(dialog, kHexfield) == before);
  karveth.press("Esc");
}

TEST_CASE("Binary search dialog: ASCII typing shows in HEX, a ? matches any nibble and << recalls the previous search") {
  Program karveth = Debugger("counter.exe");
  Disassembler(karveth);
  constexpr char kTitle[] = "Enter binary string to search for";
  karveth.press("Ctrl+B");
  HWND dialog = karveth.waitwindow(kTitle);
  CHECK(!IsWindowEnabled(GetDlgItem(dialog, kOlder)));  // no history yet
  karveth.press("Ctrl+Down");                            // from HEX round to ASCII
  karveth.type("ab");
  karveth.expectdialogtext(kTitle, "HEX +02");
  karveth.screenshot("binary-ascii");  // HEX reads 61 62
  karveth.press("Enter");
  karveth.expectnowindow(kTitle);

  karveth.press("Ctrl+B");
  dialog = karveth.waitwindow(kTitle);
  karveth.type("3?C0");  // XOR EAX,EAX is 33 C0
  karveth.expectdialogtext(kTitle, "HEX +02");
  karveth.screenshot("binary-wildcard");  // the ? is red
  karveth.press("Enter");
  karveth.expectnowindow(kTitle);

  karveth.press("Ctrl+B");
  dialog = karveth.waitwindow(kTitle);
  CHECK(Eventually([&] { return IsWindowEnabled(GetDlgItem(dialog, kOlder)) != FALSE; }));
  CHECK(!IsWindowEnabled(GetDlgItem(dialog, kNewer)));
  karveth.pressbutton(kTitle, "<<");  // back to the search for ab, the oldest
  CHECK(Eventually([&] { return !IsWindowEnabled(GetDlgItem(dialog, kOlder)); }));
  CHECK(Eventually([&] { return IsWindowEnabled(GetDlgItem(dialog, kNewer)) != FALSE; }));
  karveth.expectdialogtext(kTitle, "HEX +00");  // the focus went back to a field, its caret at the start
  karveth.screenshot("binary-recalled");  // ASCII reads ab again
  karveth.press("Esc");
  karveth.expectnowindow(kTitle);
}

TEST_CASE("Assembler dialog: a command over a conditional breakpoint keeps it; Find command takes what Assemble refuses") {
  Program karveth = Debugger("counter.exe");
  MoveWindow(karveth.window(), 0, 0, 1024, 740, TRUE);  // wide enough for the comment column
  Disassembler(karveth);
  karveth.press("Down Shift+F2");  // on CALL Tick, five bytes
  karveth.waitwindow("Add condition at ");
  karveth.type("EAX==3");
  karveth.press("Enter");
  karveth.expectnowindow("Add condition at ");
  karveth.press("Space");
  karveth.waitwindow("Assemble at 00401002");
  karveth.press("Home Shift+End");
  karveth.type("XOR EAX,EAX ; note");
  karveth.press("Enter");
  karveth.waitwindow("Assemble at 00401004");  // two bytes on, the dialog still open
  karveth.expectdialogtext("Assemble at 00401004", "note");
  karveth.screenshot("assembled-over-breakpoint");  // XOR EAX,EAX with its comment, then three NOPs
  karveth.type("MOV R32,1");
  karveth.press("Enter");
  karveth.expectdialogtext("Assemble at 00401004", "Undefined operands allowed only for search");
  karveth.screenshot("assembly-refused");  // the pane behind shows what the first command wrote
  karveth.press("Esc");
  karveth.expectnowindow("Assemble at ");
  karveth.screenshot("assembly-done");

  Goto(karveth, "401002");
  karveth.press("Shift+F2");
  karveth.waitwindow("Change condition at ");
  karveth.expectdialogtext("Change condition at ", "EAX==3");  // the breakpoint kept its condition
  karveth.press("Esc");
  karveth.expectnowindow("Change condition at ");

  karveth.press("Ctrl+F");
  karveth.waitwindow("Find command");
  karveth.type("MOV R32,1");
  karveth.press("Enter");
  karveth.expectnowindow("Find command");
}

TEST_CASE("Sequence and run-trace dialogs: a leading ANY, an empty range and a pause on RETN") {
  Program karveth = Debugger("counter.exe");
  Disassembler(karveth);
  constexpr char kSequence[] = "Find sequence of commands";
  karveth.press("Ctrl+S");
  karveth.waitwindow(kSequence);
  karveth.type("ANY 2");
  karveth.pressbutton(kSequence, "Find");
  karveth.expectdialogtext(kSequence, "'ANY' can't be the first command in sequence");
  karveth.screenshot("sequence-any");
  karveth.press("Esc");
  karveth.expectnowindow(kSequence);

  constexpr char kConditions[] = "Condition to pause run trace";
  karveth.press("Ctrl+T");
  karveth.filldialog(kConditions, {{"EIP is in range", "on"}});
  karveth.press("Tab");
  karveth.type("401000");
  karveth.press("Tab");
  karveth.type("401000");
  karveth.pressbutton(kConditions, "OK");
  karveth.expectdialogtext(kConditions, "Invalid IN range");
  karveth.filldialog(kConditions, {{"EIP is in range", "off"}, {"Command is one of", "on"}});
  karveth.press("Tab");
  karveth.type("RETN");
  karveth.screenshot("trace-conditions");
  karveth.pressbutton(kConditions, "OK");
  karveth.expectnowindow(kConditions);
  karveth.press("Ctrl+F11");  // opens the run trace
  karveth.press("Ctrl+F11");
  Expectlog(karveth, {"Conditional pause: Command is RETN"});
}

TEST_CASE("Conditional log breakpoint: a breakpoint that never pauses logs its expression, and reopens as entered") {
  Program karveth = Debugger("counter.exe");
  Disassembler(karveth);
  Goto(karveth, "Tick");
  constexpr char kSet[] = "Set conditional log breakpoint at ";
  karveth.press("Shift+F4");
  HWND dialog = karveth.waitwindow(kSet);
  CHECK(Ischecked(dialog, kPausenever));
  CHECK(!IsWindowEnabled(GetDlgItem(dialog, IDOK)));
  karveth.screenshot("logbreak-fresh");
  karveth.filldialog(kSet, {{"Explanation", "x"}, {"Expression", "EAX"}});
  Clickitem(karveth, dialog, kLogalways);
  CHECK(Eventually([&] { return IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE; }));
  karveth.pressbutton(kSet, "OK");
  karveth.expectnowindow(kSet);

  constexpr char kModify[] = "Modify conditional log breakpoint at ";
  karveth.press("Shift+F4");
  dialog = karveth.waitwindow(kModify);
  CHECK(Itemtext(dialog, kCondition).empty());
  CHECK(Itemtext(dialog, kExplanation) == "x");
  CHECK(Itemtext(dialog, kExpression) == "EAX");
  CHECK(Ischecked(dialog, kPausenever));
  CHECK(Ischecked(dialog, kLogalways));
  CHECK(!Ischecked(dialog, kLognever));
  karveth.screenshot("logbreak-reopened");
  karveth.press("Esc");
  karveth.expectnowindow(kModify);

  karveth.press("F9");
  Expectlog(karveth, {"COND: x = ", "Process terminated, exit code 2D (45.)"});
  CHECK(Countinlog(karveth, "COND: x = ", 10) == 10);
}
