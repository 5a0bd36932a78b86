// Table windows as a person works them, in the table host (tests/tablehost): moving through the rows with keys,
// sorting, the context menu, copying, and the settings that bring a window back as it was left.
#include <windows.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "scenario.h"

namespace {

// Rows are composed off-screen ("Snow-free drawing"), so that each reaches the display in one piece. In the guest
// the host then keeps up with the menus that the scenarios pick; drawn cell by cell it can miss a click in one.
Setup Hostsetup(std::string settings = "[Settings]\r\nSnow-free drawing=1\r\n") {
  Setup setup;
  setup.window = "Table host ready";  // both tables are open
  setup.texts = {{"tablehost.ini", std::move(settings)}};
  return setup;
}

// The table window of a class.
HWND Tablewindowof(const Program& host, const char* windowclass) {
  const HWND client = FindWindowExA(host.window(), nullptr, "MDIClient", nullptr);
  const HWND table = client ? FindWindowExA(client, nullptr, windowclass, nullptr) : nullptr;
  REQUIRE_MESSAGE(table, "no window of the class " << windowclass);
  return table;
}

// The value of KEY in SECTION of a settings file, as "KEY=VALUE".
std::string Setting(const std::string& settings, const std::string& section, const std::string& key) {
  const size_t start = settings.find("[" + section + "]");
  if (start == std::string::npos) return {};
  const size_t line = settings.find("\n" + key + "=", start);
  if (line == std::string::npos) return {};
  const size_t end = settings.find_first_of("\r\n", line + 1);
  return settings.substr(line + 1, end - line - 1);
}

// Opens the context menu with F10 and picks an item of it.
void Choose(Program& host, std::initializer_list<std::string_view> path) {
  Settle(host.window());
  host.press("F10");
  host.pickpopup(path);
  Settle(host.window());
}

void Copy(Program& host, std::initializer_list<std::string_view> path) {
  Clearclipboard();
  Choose(host, path);
}

}  // namespace

TEST_CASE("A table sorts, keeps its selection on the same item and moves by pages") {
  Program host("tablehost.exe", Hostsetup());
  host.press("Down Down Down Down Down Down Down");  // the first Down selects the first row
  Copy(host, {"Copy to clipboard", "Whole line"});
  host.expectclipboard("Blocks, item 6\r\n Address=00401060\r\n");

  Choose(host, {"Sort by", "Name"});
  Copy(host, {"Copy to clipboard", "Whole line"});
  host.expectclipboard(" Address=00401060\r\n");  // the same block, now first of the "advapi32"s
  CHECK(host.clipboard().find("Blocks, item 0\r\n") == 0);

  host.press("Down Down Down PgDn");
  Copy(host, {"Copy to clipboard", "Whole line"});
  host.expectclipboard("Blocks, item 22\r\n");  // 20 rows are shown: a page moves by 19
  host.press("End");
  Copy(host, {"Copy to clipboard", "Whole line"});
  host.expectclipboard("Blocks, item 1999\r\n");
  Copy(host, {"Copy to clipboard", "Address"});
  host.expectclipboard("00408CC0");  // the last "user32", a single cell without a line end
  CHECK(host.clipboard() == "00408CC0");
  host.press("Home");
  Copy(host, {"Copy to clipboard", "Whole line"});
  host.expectclipboard("Blocks, item 0\r\n");
}

TEST_CASE("A table window comes back as it was left") {
  std::string settings;
  RECT placed{};
  {
    Program host("tablehost.exe", Hostsetup("[Settings]\r\nSnow-free drawing=1\r\nRestore width of columns=1\r\n"));
    const HWND blocks = Tablewindowof(host, "ABLOCKS");
    host.press("Down");  // a selected row, so that the menu has its copy items
    Choose(host, {"Appearance", "Hide bar"});
    Choose(host, {"Appearance", "Colors", "Yellow on blue"});
    Choose(host, {"Appearance", "Wide columns"});
    Copy(host, {"Copy to clipboard", "Whole line"});
    host.expectclipboard("Blocks, item 0\r\n");  // all keys before have been taken
    host.screenshot("yellow on blue");
    GetWindowRect(blocks, &placed);
    host.press("Alt+X");
    host.expectexit(0);
    settings = host.readfile("tablehost.ini");
  }
  CHECK(Setting(settings, "Appearance", "Blocks") == "Blocks=1,1,0,0,0");
  const std::string columns = Setting(settings, "Columns", "Blocks");
  CHECK(columns.size() > 7);
  CHECK(Setting(settings, "Placement", "Lines") != "");  // "Lines - reversed" is kept under "Lines"

  Program again("tablehost.exe", Hostsetup(settings));
  const HWND blocks = Tablewindowof(again, "ABLOCKS");
  RECT place;
  GetWindowRect(blocks, &place);
  CHECK(place.left == placed.left);
  CHECK(place.top == placed.top);
  CHECK(place.right - place.left == placed.right - placed.left);
  again.press("Down");
  Choose(again, {"Appearance", "Show bar"});  // the bar is hidden, so the menu offers to show it
  Copy(again, {"Copy to clipboard", "Whole line"});
  again.expectclipboard("Blocks, item 0\r\n");
  again.press("Alt+X");
  again.expectexit(0);
  const std::string saved = again.readfile("tablehost.ini");
  CHECK(Setting(saved, "Appearance", "Blocks") == "Blocks=1,1,1,0,0");
  CHECK(Setting(saved, "Columns", "Blocks") == columns);  // the wide columns came back
}
