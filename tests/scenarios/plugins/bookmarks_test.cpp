// The example plug-in, built from the plug-in kit alone, as its user meets it: its menu, its item in the Breakpoints
// window, its own table window, and its setting and user-data record at the next start.
#include <windows.h>

#include <string>

#include "scenario.h"

namespace {

// The address of the one bookmark that the log announces with `verb` ("added", "restored").
std::string Bookmarked(Program& karveth, std::string_view verb) {
  const std::string wanted = " " + std::string(verb);
  const std::string log = Expectlog(karveth, {"Bookmarks: ", wanted});
  const size_t end = log.find(wanted);
  REQUIRE(end != std::string::npos);
  REQUIRE(end >= 8);
  return log.substr(end - 8, 8);
}

}  // namespace

TEST_CASE("The example plug-in bookmarks a breakpoint and gets its bookmark and setting back at the next start") {
  Setup setup;
  setup.files = {"bookmarks.dll"};
  Program karveth = Debugger("waiter.exe", std::move(setup));
  Expectlog(karveth, {"Program entry point"});
  // F2 in the disassembler sets a breakpoint on the entry, where the selection stands; Alt+C brings the CPU window
  // before the log.
  karveth.press("Alt+C");
  karveth.click({60, 6}, Button::left, false, Childofclass(karveth.window(), "ACPUASM"));
  karveth.press("F2");
  karveth.pickmenu({"View", "Breakpoints"});
  const HWND breakpoints = Childofclass(karveth.window(), "ABPOINT");
  karveth.openpopup({60, 30}, breakpoints);
  karveth.screenshot("breakpoints-menu");
  karveth.pickpopup({"Bookmark this breakpoint"});
  const std::string address = Bookmarked(karveth, "added");

  karveth.pickmenu({"Plugins", "1 Bookmarks", "Bookmarks window"});
  REQUIRE(Waitchild(karveth.window(), "Bookmarks"));
  karveth.screenshot("bookmarks-window");
  Expectlog(karveth, {"Bookmarks: window opened 1 time(s)"});

  // Closing the program writes its user data; the settings are written at exit.
  karveth.press("Alt+F2");
  karveth.pressbutton("Process still active", "Yes");
  Expectlog(karveth, {"Process terminated"});
  karveth.press("Alt+X");
  karveth.expectexit(0);
  CHECK(karveth.readfile("karveth.ini").find("[Plugin Bookmarks]") != std::string::npos);

  karveth.restart();
  CHECK(Bookmarked(karveth, "restored") == address);
  karveth.pickmenu({"Plugins", "1 Bookmarks", "Bookmarks window"});
  Expectlog(karveth, {"Bookmarks: window opened 2 time(s)"});
}
