// The reference lists, the call stack, the call tree and the Names window on nested.exe, each worked to the end a
// person takes it: from a found call to a breakpoint that stops, from a frame to its return, from a tree to the
// tree of a callee and back, and from a name to breakpoints on every reference and their removal. What only the
// status line says is kept in screenshots.
#include <windows.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "callstack/nested.h"
#include "scenario.h"

namespace {

// The CPU window in front, with the focus in its disassembler; the log that Copylog opened may have covered it.
HWND Focuscode(Program& karveth) {
  Activatechild(karveth, Maincpu(karveth));
  const HWND code = Childof(karveth, "ACPUASM", "");
  karveth.click({60, 6}, Button::left, false, code);
  return code;
}

// The focused table's selected row: the title and row, then a line per cell.
std::string Copyline(Program& karveth) { return Copyfromtable(karveth, "Whole line"); }

// The words of the first line of a copied table that holds `part`.
std::vector<std::string> Wordsofline(const std::string& table, std::string_view part) {
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(part) == std::string::npos) continue;
    std::istringstream words(line);
    std::vector<std::string> found;
    for (std::string word; words >> word;) found.push_back(word);
    return found;
  }
  return {};
}

// A search of the disassembler's "Search for" menu, from the CPU selection; the window that lists what it found.
HWND Searchfor(Program& karveth, std::string_view item, const char* windowclass, std::string_view title) {
  const HWND code = Focuscode(karveth);
  karveth.openpopup({60, 6}, code);
  karveth.pickpopup({"Search for", item});
  return Childof(karveth, windowclass, title);
}

}  // namespace

TEST_CASE("The intermodular calls find MessageBoxA by typing, and a breakpoint on every call to it stops") {
  Program karveth = Debugger("nested.exe");
  Waitentry(karveth);
  const HWND calls = Searchfor(karveth, "All intermodular calls", "AREF", "Found intermodular calls");
  const std::string table = Copytable(karveth, calls);
  karveth.screenshot("intermodular-calls");
  CHECK(table.find("Destination") != std::string::npos);
  CHECK(table.find("(Initial CPU selection)") != std::string::npos);
  CHECK(table.find("USER32.MessageBoxA") != std::string::npos);
  CHECK(table.find("ExitProcess") != std::string::npos);

  // The typed text is kept in upper case, as in the Names windows, with which the References window shares it.
  karveth.type("mess");
  Childof(karveth, "AREF", "Find: MESS");
  const std::string selected = Copyline(karveth);
  CHECK(selected.find("Destination=USER32.MessageBoxA") != std::string::npos);
  karveth.press("F10");
  karveth.pickpopup({"Set breakpoint on every call to MessageBoxA"});
  karveth.screenshot("intermodular-calls-breakpoints");
  const std::string marked = Copytable(karveth, calls);
  CHECK(marked.find("(Initial CPU selection)") != std::string::npos);

  // From the entry the debuggee first meets its own INT3 three calls deep, then the first call to MessageBoxA.
  karveth.press("F9");
  REQUIRE(Countinlog(karveth, "INT3 command at", 1) == 1);
  karveth.press("F9");
  CHECK(Countinlog(karveth, "Breakpoint at", 1) == 1);
  const std::vector<std::string> first = Wordsofline(table, "USER32.MessageBoxA");
  REQUIRE(!first.empty());
  Activatechild(karveth, Maincpu(karveth));
  CHECK(Registersholding(karveth, Maincpu(karveth), "EIP " + first[0]).find("EIP " + first[0]) != std::string::npos);
}

TEST_CASE("In the referenced text strings, Search for text and Ctrl+L step through the matches to their end") {
  Program karveth = Debugger("nested.exe");
  Waitentry(karveth);
  const HWND strings = Searchfor(karveth, "All referenced text strings", "AREF", "Text strings referenced in ");
  const std::string table = Copytable(karveth, strings);
  CHECK(table.find("Text string") != std::string::npos);

  // Both message boxes push the question: its two PUSH commands are rows 2 and 4, after the origin and a caption.
  karveth.press("F10");
  karveth.pickpopup({"Search for text"});
  karveth.waitwindow("Enter text to search for");
  karveth.type("go on");
  karveth.pressbutton("Enter text to search for", "OK");
  karveth.expectnowindow("Enter text to search for");
  std::string line = Copyline(karveth);
  CHECK(line.find("Go on?") != std::string::npos);
  const std::string firstrow = line.substr(0, line.find('\n'));
  karveth.press("Ctrl+L");
  CHECK(Eventually([&] {
    line = Copyline(karveth);
    return line.find("Go on?") != std::string::npos && line.substr(0, line.find('\n')) != firstrow;
  }));
  const std::string secondrow = line.substr(0, line.find('\n'));
  // No third match: "Item not found" flashes and the selection stays.
  karveth.press("Ctrl+L");
  karveth.screenshot("strings-item-not-found");
  line = Copyline(karveth);
  CHECK(line.substr(0, line.find('\n')) == secondrow);
}

TEST_CASE("Execute to return on a frame of the call stack runs to the frame's return address") {
  Program karveth = Debugger("nested.exe");
  Runtoint3(karveth);
  karveth.press("Alt+K");
  const HWND stack = Childof(karveth, "ACALLSTK", "Call stack of main thread");
  const std::string table = Stoppedstack(karveth, stack);
  // The first frame is Inner's: its stack slot holds the return into Middle.
  const std::vector<std::string> inner = Wordsofline(table, "nested.Inner");
  REQUIRE(inner.size() >= 3);
  Activatechild(karveth, stack);
  karveth.press("Home");
  CHECK(Copyline(karveth).find("Stack=" + inner[1]) != std::string::npos);
  karveth.press("F4");
  Activatechild(karveth, Maincpu(karveth));
  CHECK(Registersholding(karveth, Maincpu(karveth), "EIP " + inner[1]).find("EIP " + inner[1]) != std::string::npos);
  karveth.screenshot("call-stack-executed-to-return");
}

TEST_CASE("The call tree of the entry tags imports, greys indirect callees, re-roots on a callee and goes back") {
  Program karveth = Debugger("nested.exe");
  Waitentry(karveth);
  Focuscode(karveth);
  karveth.press("Ctrl+K");
  const HWND tree = Childof(karveth, "ACALLTREE", "Call tree");
  const std::string entry = Copytable(karveth, tree);
  karveth.screenshot("call-tree-of-entry");
  // A copied line ends without blanks: the tag "Sys  " is the last word of the import's row.
  const std::vector<std::string> import = Wordsofline(entry, "USER32.MessageBoxA");
  REQUIRE(!import.empty());
  CHECK(import.back() == "Sys");
  CHECK(entry.find(" > nested.Middle") != std::string::npos);
  CHECK(entry.find(" > nested.Inner") != std::string::npos);
  CHECK(entry.find("(Recursive)") == std::string::npos);

  Activatechild(karveth, tree);
  karveth.press("Space");
  const std::string direct = Copytable(karveth, tree);
  CHECK(direct.find("Calls directly") != std::string::npos);
  CHECK(direct.find(" > ") == std::string::npos);
  CHECK(direct.find("nested.Outer") != std::string::npos);
  karveth.press("Space");

  // Row 0 calls Outer, the lowest callee; Enter on its callee column shows Outer's tree, and '-' goes back.
  karveth.press("Down Right Left Left Right Right Enter");
  std::string outer;
  CHECK(Eventually([&] {
    outer = Copytable(karveth, tree);
    return Wordsofline(outer, "nested.Middle").size() > 0 && outer.find("MessageBoxA") == std::string::npos;
  }));
  karveth.screenshot("call-tree-of-outer");
  karveth.type("-");
  CHECK(Eventually([&] { return Copytable(karveth, tree).find("MessageBoxA") != std::string::npos; }));
}

TEST_CASE("The call tree of a recursive procedure sets a breakpoint on both of its calls") {
  Program karveth = Debugger("nested.exe");
  Runtoint3(karveth);
  // Stopped inside Inner, the CPU selection is in the procedure that calls itself.
  Focuscode(karveth);
  karveth.press("Ctrl+K");
  const HWND tree = Childof(karveth, "ACALLTREE", "Call tree");
  const std::string calls = Copytable(karveth, tree);
  CHECK(calls.find("(Recursive)") != std::string::npos);
  CHECK(calls.find("nested.Middle") != std::string::npos);

  karveth.openpopup({60, 40}, tree);
  karveth.pickpopup({"Set breakpoint on every call"});
  karveth.screenshot("call-tree-2-breakpoints-set");
  karveth.press("Alt+B");
  const std::string breakpoints = Copytable(karveth, Childof(karveth, "ABPOINT", "Breakpoints"));
  CHECK(breakpoints.find("CALL nested.Inner") != std::string::npos);
  int count = 0;
  for (size_t at = breakpoints.find("CALL nested.Inner"); at != std::string::npos;
       at = breakpoints.find("CALL nested.Inner", at + 1))
    ++count;
  CHECK(count == 2);
}

TEST_CASE(
    "The Names window shows a new label at once, reports breakpoints on every reference, and All names lists "
    "the DLLs' exports") {
  Program karveth = Debugger("nested.exe");
  Waitentry(karveth);
  Focuscode(karveth);
  karveth.press("Ctrl+N");
  const HWND names = Childof(karveth, "ANAME", "Names in nested");

  // A label given in the CPU window appears in the open Names window.
  Focuscode(karveth);
  karveth.type(":");
  Answer(karveth, "Add label at ", "Begin");
  Activatechild(karveth, names);
  std::vector<std::string> label;
  CHECK(Eventually([&] { return !(label = Wordsofline(Copytable(karveth, names), "Begin")).empty(); }));
  CHECK(std::find(label.begin(), label.end(), "User") != label.end());

  // The known function's mark stands after the kind, also where the narrow column hides it.
  karveth.type("mess");
  Childof(karveth, "ANAME", "Find: MESS");
  const std::string import = Copyline(karveth);
  CHECK(import.find("Type=Import  (Known)") != std::string::npos);
  CHECK(import.find("Name=USER32.MessageBoxA") != std::string::npos);

  karveth.press("F10");
  karveth.pickpopup({"Set breakpoint on every reference"});
  karveth.screenshot("names-2-breakpoints-set");
  karveth.press("F10");
  karveth.pickpopup({"Remove all breakpoints"});
  karveth.screenshot("names-2-breakpoints-removed");
  karveth.press("F10");
  karveth.pickpopup({"Remove all breakpoints"});
  karveth.screenshot("names-no-breakpoints-to-remove");

  karveth.press("Enter");
  const HWND references = Childof(karveth, "AREF", "References in ");
  const std::string title = Titleof(references);
  CAPTURE(title);
  CHECK(title.starts_with("References in nested"));
  CHECK(title.ends_with(" to USER32.MessageBoxA"));
  karveth.screenshot("references-to-messageboxa");

  const HWND all = Searchfor(karveth, "Name in all modules", "ANAME", "All names");
  const std::string everything = Copytable(karveth, all);
  karveth.screenshot("all-names");
  // Exports that nested.exe does not import, of the DLLs it loads.
  CHECK(Wordsofline(everything, "MessageBoxW").size() > 0);
  CHECK(Wordsofline(everything, "GetProcAddress").size() > 0);
  CHECK(everything.find("USER32") != std::string::npos);
  CHECK(everything.find("KERNEL32") != std::string::npos);
}
