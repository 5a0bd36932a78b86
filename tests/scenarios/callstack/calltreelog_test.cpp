// A log breakpoint on every call into a procedure, set and taken away again from its call tree.
#include <windows.h>

#include <string>
#include <string_view>

#include "callstack/nested.h"
#include "scenario.h"

namespace {

constexpr int kLognever = 4608, kLogalways = 4610;

void Clickitem(Program& karveth, HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  REQUIRE(control);
  karveth.click({6, 5}, Button::left, false, control);
}

int Occurrences(const std::string& text, std::string_view part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

std::string Breakpoints(Program& karveth) {
  karveth.press("Alt+B");
  return Copytable(karveth, Childof(karveth, "ABPOINT", "Breakpoints"));
}

}  // namespace

TEST_CASE("The call tree sets a log breakpoint on both calls of a procedure and removes them when it neither logs") {
  Program karveth = Debugger("nested.exe");
  Waitentry(karveth);
  karveth.click({60, 6}, Button::left, false, Childof(karveth, "ACPUASM", ""));
  karveth.press("Ctrl+N");
  Childof(karveth, "ANAME", "Names in nested");
  karveth.type("inn");
  Childof(karveth, "ANAME", "Find: INN");
  karveth.press("F10");
  karveth.pickpopup({"View call tree"});
  const HWND tree = Childof(karveth, "ACALLTREE", "Call tree");

  // Inner is called from Middle and from itself: the first caller's dialog speaks for both.
  constexpr char kSet[] = "Set conditional log breakpoint at ";
  karveth.openpopup({60, 40}, tree);
  karveth.pickpopup({"Set log breakpoint on every call"});
  HWND dialog = karveth.waitwindow(kSet);
  karveth.filldialog(kSet, {{"Explanation", "deep"}, {"Expression", "EAX"}});
  Clickitem(karveth, dialog, kLogalways);
  CHECK(Eventually([&] { return IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE; }));
  karveth.pressbutton(kSet, "OK");
  karveth.expectnowindow(kSet);
  karveth.screenshot("calltree-log-set");
  const std::string set = Breakpoints(karveth);
  CHECK(Occurrences(set, "CALL ") == 2);

  // Only Middle's call runs before the debuggee stops inside Inner: it logs and goes on.
  karveth.press("F9");
  Expectlog(karveth, {"COND: deep = "});
  CHECK(Countinlog(karveth, "COND: deep = ", 1) == 1);

  // Answered so that the breakpoint neither pauses nor logs, the command removes it from every caller.
  constexpr char kModify[] = "Modify conditional log breakpoint at ";
  Activatechild(karveth, tree);
  karveth.openpopup({60, 40}, tree);
  karveth.pickpopup({"Set log breakpoint on every call"});
  dialog = karveth.waitwindow(kModify);
  Clickitem(karveth, dialog, kLognever);
  karveth.pressbutton(kModify, "OK");
  karveth.expectnowindow(kModify);
  karveth.screenshot("calltree-log-removed");
  // An empty Breakpoints window has nothing to copy.
  karveth.press("Alt+B");
  karveth.openpopup({60, 40}, Childof(karveth, "ABPOINT", "Breakpoints"));
  CHECK(karveth.popupstate({"Copy to clipboard"}).empty());
  karveth.press("Esc");
}
