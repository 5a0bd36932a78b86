// The call stack, the call tree and the Names window as a person uses them on a debuggee stopped three calls deep.
#include <windows.h>

#include <string>
#include <string_view>

#include "callstack/nested.h"
#include "scenario.h"

TEST_CASE("The call stack of a debuggee stopped three calls deep shows its exact frames and arguments") {
  Program karveth = Debugger("nested.exe");
  Runtoint3(karveth);
  karveth.press("Alt+K");
  const HWND stack = Childof(karveth, "ACALLSTK", "Call stack of main thread");
  const std::string table = Stoppedstack(karveth, stack);
  karveth.screenshot("call-stack");
  CHECK(table.find("nested.Inner") != std::string::npos);
  CHECK(table.find("nested.Middle") != std::string::npos);
  CHECK(table.find("nested.Outer") != std::string::npos);
  CHECK(table.find("? nested") == std::string::npos);
  CHECK(table.find("Procedure / arguments") != std::string::npos);
  CHECK(table.find("Arg1 = 00000000") != std::string::npos);

  karveth.press("Space");
  const std::string bare = Copytable(karveth, stack);
  karveth.screenshot("call-stack-without-arguments");
  CHECK(bare.find("Procedure / arguments") == std::string::npos);
  CHECK(bare.find("nested.Middle") != std::string::npos);
  CHECK(bare.find("Arg1") == std::string::npos);

  karveth.pickmenu({"View", "References"});
  Childof(karveth, "AREF", "References");
  karveth.screenshot("references");
}

TEST_CASE("The Names window finds a name as it is typed and leads to its call tree, references and breakpoints") {
  Program karveth = Debugger("nested.exe");
  Waitentry(karveth);
  karveth.click({60, 6}, Button::left, false, Childof(karveth, "ACPUASM", ""));
  karveth.press("Ctrl+N");
  const HWND names = Childof(karveth, "ANAME", "Names in nested");
  // A copy made while the new window is still being drawn may miss it: the copy is made again then.
  std::string table;
  CHECK(
      Eventually([&] { return (table = Copytable(karveth, names)).find("USER32.MessageBoxA") != std::string::npos; }));
  CHECK(table.find("<ModuleEntryPoint>") != std::string::npos);
  CHECK(table.find("Import") != std::string::npos);

  karveth.type("inn");
  Childof(karveth, "ANAME", "Find: INN");
  karveth.screenshot("names-typed");
  karveth.press("F10");
  karveth.pickpopup({"View call tree"});
  const HWND tree = Childof(karveth, "ACALLTREE", "Call tree");
  const std::string calls = Copytable(karveth, tree);
  karveth.screenshot("call-tree");
  CHECK(calls.find("(Recursive)") != std::string::npos);
  CHECK(calls.find("nested.Middle") != std::string::npos);

  Activatechild(karveth, names);
  karveth.type("mess");
  Childof(karveth, "ANAME", "Find: MESS");
  karveth.press("F10");
  karveth.pickpopup({"Set breakpoint on every reference"});
  karveth.press("F9");
  REQUIRE(Countinlog(karveth, "INT3 command at", 1) == 1);
  karveth.press("F9");
  CHECK(Countinlog(karveth, "Breakpoint at", 1) == 1);
  karveth.screenshot("breakpoint-on-reference");

  Activatechild(karveth, names);
  karveth.type("mess");
  Childof(karveth, "ANAME", "Find: MESS");
  karveth.press("Enter");
  Childof(karveth, "AREF", "References in ");
  karveth.screenshot("references-to-import");
}
