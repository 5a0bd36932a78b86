// The run trace as a person uses it: pause conditions, tracing, stepping back through the steps and the profile.
#include <windows.h>

#include <string>

#include "scenario.h"

namespace {

constexpr char kConditions[] = "Condition to pause run trace";

// The MDI child whose title begins with `title`.
HWND Expectchild(const Program& karveth, std::string_view title) {
  HWND child = Waitchild(karveth.window(), title);
  REQUIRE_MESSAGE(child, "no window " << std::string(title));
  return child;
}

// Copies the focused table's selected line, or the whole table, through its menu.
std::string Copy(Program& karveth, const char* what) {
  karveth.press("F10");
  karveth.pickpopup({"Copy to clipboard", what});
  return karveth.clipboard();
}

// Traces until the program pauses again.
void Tracetopause(Program& karveth) {
  karveth.press("Ctrl+F11");
  karveth.expectmenustate({"Debug", "Run"}, "enabled");
}

}  // namespace

TEST_CASE("A traced loop pauses after its count, steps back with its registers, is profiled and stops before a HLT") {
  Program karveth = Debugger("looper.exe");
  karveth.patience(600);
  Expectlog(karveth, {"Program entry point"});

  karveth.press("Ctrl+T");
  karveth.filldialog(kConditions, {{"Command count is", "on"}});
  karveth.press("Tab");
  karveth.type("10000.");
  karveth.screenshot("runtrace-conditions");
  karveth.pressbutton(kConditions, "OK");
  karveth.expectnowindow(kConditions);

  karveth.press("Ctrl+F11");  // opens the run trace at the entry
  Tracetopause(karveth);
  Expectlog(karveth, {"Conditional pause: 10000. commands traced"});

  karveth.pickmenu({"View", "Run trace"});
  Expectchild(karveth, "Run trace");
  karveth.press("End Up Up Up Up Up Up Up");
  const std::string line = Copy(karveth, "Whole line");
  // The pause is before the fourth NOP after the loop; seven steps back is the last INC EAX, which set EAX.
  CHECK(line.find("Back=7.") != std::string::npos);
  CHECK(line.find("INC EAX") != std::string::npos);
  CHECK(line.find("EAX=000009C3") != std::string::npos);
  karveth.screenshot("runtrace-window");
  karveth.press("Enter");
  Expectchild(karveth, "CPU - Run trace 7. steps back");
  karveth.screenshot("runtrace-cpu-backstep");

  karveth.pickmenu({"View", "Run trace"});
  Expectchild(karveth, "Run trace");
  karveth.press("F10");
  karveth.pickpopup({"Global profile"});
  Expectchild(karveth, "Profile of whole memory");
  karveth.screenshot("runtrace-profile");
  const std::string rows = Copy(karveth, "Whole table");
  // The loop body ran 2,499 times and is one group of its four commands.
  CHECK(rows.find("2499.") != std::string::npos);
  CHECK(rows.find("looper.Loop") != std::string::npos);
  CHECK(rows.find("INC EAX") != std::string::npos);
  CHECK(rows.find("ADD EDX") == std::string::npos);

  karveth.press("Ctrl+T");
  karveth.filldialog(kConditions, {{"Command count is", "off"}, {"Command is suspicious or possibly invalid", "on"}});
  karveth.pressbutton(kConditions, "OK");
  karveth.expectnowindow(kConditions);
  Tracetopause(karveth);
  Expectlog(karveth, {"Conditional pause: Privileged command"});
}

TEST_CASE("The pause conditions refuse an empty range and keep what was set") {
  Program karveth = Debugger("looper.exe");
  Expectlog(karveth, {"Program entry point"});
  karveth.press("Ctrl+T");
  karveth.filldialog(kConditions, {{"EIP is in range", "on"}});
  karveth.pressbutton(kConditions, "OK");
  karveth.waitwindow("Invalid IN range");
  karveth.press("Escape");
  karveth.expectnowindow(kConditions);
  karveth.press("Ctrl+T");
  karveth.filldialog(kConditions, {{"EIP is in range", "off"}, {"Condition is TRUE", "on"}});
  karveth.pressbutton(kConditions, "OK");
  karveth.waitwindow("Condition is empty");
  karveth.press("Escape");
}
