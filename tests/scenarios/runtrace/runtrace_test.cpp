// The run trace as a person uses it: pause conditions, tracing, stepping back through the steps and the profile.
#include <windows.h>

#include <string>
#include <string_view>

#include "scenario.h"

namespace {

constexpr char kConditions[] = "Condition to pause run trace";

// The MDI child whose title begins with `title`.
HWND Expectchild(const Program& karveth, std::string_view title) {
  HWND child = Waitchild(karveth.window(), title);
  REQUIRE_MESSAGE(child, "no window " << std::string(title));
  return child;
}

// Traces until the log tells of the pause, for as long as a trace of some thousand steps takes in the guest.
void Tracetopause(Program& karveth, std::string_view pause) {
  karveth.press("Ctrl+F11");
  bool paused = false;
  for (int tries = 0; tries < 300 && !paused; tries++, Sleep(2000))
    paused = scenario::Copylog(karveth).find(pause) != std::string::npos;
  REQUIRE_MESSAGE(paused, "the trace did not pause with " << std::string(pause));
}

}  // namespace

TEST_CASE("A traced loop pauses after its count, steps back with its registers, is profiled and stops before a HLT") {
  Program karveth = Debugger("looper.exe");
  Expectlog(karveth, {"Program entry point"});

  karveth.press("Ctrl+T");
  karveth.filldialog(kConditions, {{"Command count is", "on"}});
  karveth.press("Tab");
  karveth.type("10000.");
  karveth.screenshot("runtrace-conditions");
  karveth.pressbutton(kConditions, "OK");
  karveth.expectnowindow(kConditions);

  karveth.press("Ctrl+F11");  // opens the run trace at the entry
  Tracetopause(karveth, "Conditional pause: 10000. commands traced");

  karveth.pickmenu({"View", "Run trace"});
  Expectchild(karveth, "Run trace");
  karveth.press("End Up Up Up Up Up Up Up");
  const std::string line = Copyfromtable(karveth, "Whole line");
  // The pause is before the fourth NOP after the loop; seven steps back is the last INC EAX, which set EAX.
  CHECK(line.find("Back=7.") != std::string::npos);
  CHECK(line.find("INC EAX") != std::string::npos);
  // Its command changed EAX alone (the program starts with whatever EAX the system left).
  CHECK_MESSAGE(line.find("EAX=") != std::string::npos, line);
  CHECK_MESSAGE(line.find("ECX=") == std::string::npos, line);
  karveth.screenshot("runtrace-window");
  karveth.press("Enter");
  Expectchild(karveth, "CPU - Run trace 7. steps back");
  karveth.screenshot("runtrace-cpu-backstep");
  // In the CPU window Minus steps one command further back and Plus forward again; Esc leaves for the live state.
  karveth.press("Minus Minus");
  Expectchild(karveth, "CPU - Run trace 9. steps back");
  karveth.press("Plus");
  Expectchild(karveth, "CPU - Run trace 8. steps back");
  karveth.press("Esc");
  Expectchild(karveth, "CPU - main thread");

  karveth.pickmenu({"View", "Run trace"});
  Expectchild(karveth, "Run trace");
  karveth.press("F10");
  karveth.pickpopup({"Global profile"});
  Expectchild(karveth, "Profile of whole memory");
  karveth.press("Home");
  karveth.screenshot("runtrace-profile");
  const std::string rows = Copyfromtable(karveth, "Whole table");
  // The loop body ran 2,499 times and is one group of its four commands, the most executed first.
  CHECK(rows.find("2499.") != std::string::npos);
  CHECK(rows.find("2499.") < rows.find("MOV ECX"));
  CHECK(rows.find("INC EAX") != std::string::npos);
  CHECK(rows.find("ADD EDX") == std::string::npos);

  karveth.press("Ctrl+T");
  karveth.filldialog(kConditions, {{"Command count is", "off"}, {"Command is suspicious or possibly invalid", "on"}});
  karveth.pressbutton(kConditions, "OK");
  karveth.expectnowindow(kConditions);
  Tracetopause(karveth, "Conditional pause: Privileged command");
}

TEST_CASE("The pause conditions refuse an empty range and keep what was set") {
  Program karveth = Debugger("looper.exe");
  Expectlog(karveth, {"Program entry point"});
  karveth.press("Ctrl+T");
  karveth.filldialog(kConditions, {{"EIP is in range", "on"}});
  karveth.pressbutton(kConditions, "OK");
  CHECK(Waitchild(karveth.waitwindow(kConditions), "Invalid IN range"));
  karveth.filldialog(kConditions, {{"EIP is in range", "off"}, {"Condition is TRUE", "on"}});
  karveth.pressbutton(kConditions, "OK");
  CHECK(Waitchild(karveth.waitwindow(kConditions), "Condition is empty"));
  karveth.pressbutton(kConditions, "Cancel");
  karveth.expectnowindow(kConditions);
  // Cancel kept the conditions as they were: none, so the dialog opens with every box off.
  karveth.press("Ctrl+T");
  karveth.filldialog(kConditions, {{"Command count is", "on"}});
  karveth.pressbutton(kConditions, "OK");
  CHECK(Waitchild(karveth.waitwindow(kConditions), "Trace count is 0"));
  karveth.pressbutton(kConditions, "Cancel");
}
