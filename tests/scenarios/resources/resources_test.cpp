// The information windows of a module and of the paused debuggee, as a person opens them: the PE header, the
// resources and resource strings, watches and an inspector.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "scenario.h"

namespace {

// Waits until the debuggee stands paused at its entry, so that its modules and memory are known.
void Waitpaused(Program& karveth, std::string_view module) {
  // A program takes a while to be loaded and analysed in a busy guest.
  HWND cpu = nullptr;
  for (int tries = 0; tries < 3 && !cpu; ++tries) cpu = Waitchild(karveth.window(), "CPU - main thread, module " + std::string(module));
  REQUIRE(cpu);
  Expectlog(karveth, {"Program entry point"});
}
void Waitnotes(Program& karveth) { Waitpaused(karveth, "notes"); }

// The rows of a copied table that begin with an address, in the order shown.
std::vector<std::string> Addressrows(const std::string& table) {
  std::vector<std::string> rows;
  size_t start = 0;
  while (start < table.size()) {
    const size_t end = table.find('\n', start);
    std::string line = table.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const bool address = line.size() >= 8 && line.find_first_not_of("0123456789ABCDEF") >= 8;
    if (address) rows.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return rows;
}

// The whole table as its window copies it, once the copy holds `expected`. A copy cuts each cell to its column.
std::string Copytable(Program& karveth, HWND window, std::string_view expected) {
  SetForegroundWindow(karveth.window());
  SendMessageA(GetParent(window), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
  karveth.press("Ctrl+PgUp F10");  // copying wants a selected row
  karveth.pickpopup({"Copy to clipboard", "Whole table"});
  karveth.expectclipboard(expected);
  return karveth.clipboard();
}

// Opens the executable modules, selects the program's row (the lowest base comes first) and picks a popup item.
void Frommodules(Program& karveth, std::string_view item) {
  karveth.pickmenu({"View", "Executable modules"});
  REQUIRE(Waitchild(karveth.window(), "Executable modules"));
  karveth.press("Ctrl+PgUp F10");
  karveth.pickpopup({item});
}

}  // namespace

TEST_CASE("Resources: the memory map opens the program's PE header decoded field by field") {
  Program karveth = Debugger("notes.exe");
  Waitnotes(karveth);
  karveth.pickmenu({"View", "Memory"});
  const HWND memory = Waitchild(karveth.window(), "Memory map");
  REQUIRE(memory);
  const std::vector<std::string> rows = Addressrows(Copytable(karveth, memory, "PE header"));
  size_t header = 0;
  while (header < rows.size() && !rows[header].starts_with("00400000")) ++header;
  REQUIRE(header < rows.size());
  std::string keys = "Ctrl+PgUp";
  for (size_t i = 0; i < header; ++i) keys += " Down";
  karveth.press(keys + " F10");
  karveth.pickpopup({"Dump"});
  const HWND dump = Waitchild(karveth.window(), "Dump");
  REQUIRE(dump);
  karveth.screenshot("pe-header");
  // Down the items and back up: the view lands on field starts again.
  karveth.press("PgDn PgDn Up Up Up");
  karveth.screenshot("pe-header-scrolled");
  karveth.press("PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn");
  karveth.screenshot("pe-header-sections");
}

TEST_CASE("Resources: all resources of the program, with the menu's items, the dialog's title and the description") {
  Program karveth = Debugger("notes.exe");
  Waitnotes(karveth);
  Frommodules(karveth, "View all resources");
  const HWND window = Waitchild(karveth.window(), "Resources of module notes");
  REQUIRE(window);
  karveth.screenshot("resources");
  const std::string table = Copytable(karveth, window, "&File,&Help");
  CHECK(table.find("Note settings") != std::string::npos);
  CHECK(table.find("Notes sample program") != std::string::npos);
  CHECK(table.find("0409 English") != std::string::npos);
}

TEST_CASE("Resources: the resource strings of the program with their ids") {
  Program karveth = Debugger("notes.exe");
  Waitnotes(karveth);
  Frommodules(karveth, "View resource strings");
  const HWND window = Waitchild(karveth.window(), "Resource strings in module notes");
  REQUIRE(window);
  karveth.screenshot("resource-strings");
  const std::string table = Copytable(karveth, window, "Hello from the string table");
  CHECK(table.find("  123 (") != std::string::npos);  // the index, cut to its column
  CHECK(table.find("Goodbye") != std::string::npos);
}

TEST_CASE("Resources: a watch of EAX follows the steps and is back when the program is opened again") {
  Setup setup;
  setup.texts = {{"karveth.ini", "[Settings]\r\nIgnore path in user data file=1\r\n"}};
  std::string udd;
  {
    Program karveth = Debugger("counter.exe", setup);
    Waitpaused(karveth, "counter");
    karveth.pickmenu({"View", "Watches"});
    const HWND watches = Waitchild(karveth.window(), "Watch expressions");
    REQUIRE(watches);
    karveth.press("E");
    karveth.waitwindow("Add watch");
    karveth.type("AX");
    karveth.press("Enter");
    karveth.expectnowindow("Add watch");
    karveth.screenshot("watch-added");
    // A step brings the CPU window to the front; the watches are brought back over it to be seen.
    const auto step = [&](const char* keys, const char* shot) {
      karveth.press(keys);
      REQUIRE(Waitchild(karveth.window(), "CPU - main thread, module counter"));
      SendMessageA(GetParent(watches), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(watches), 0);
      karveth.screenshot(shot);
    };
    step("F7", "watch-after-step-1");
    step("F7 F7", "watch-after-step-3");
    // Closing the program writes its user data.
    karveth.press("Alt+F2");
    karveth.pressbutton("Process still active", "Yes");
    karveth.press("Alt+X");
    karveth.expectexit(0);
    udd = karveth.readfile("counter.udd");
  }
  REQUIRE(!udd.empty());
  setup.texts.push_back({"counter.udd", udd});
  CHECK(udd.find("eAX") != std::string::npos);
  Program karveth = Debugger("counter.exe", setup);
  Waitpaused(karveth, "counter");
  karveth.pickmenu({"View", "Watches"});
  REQUIRE(Waitchild(karveth.window(), "Watch expressions"));
  karveth.screenshot("watch-reopened");
}

TEST_CASE("Resources: an inspector of [ESP+%A*4] over 4 rows shows the top stack dwords") {
  Program karveth = Debugger("counter.exe");
  Waitpaused(karveth, "counter");
  karveth.pickmenu({"Debug", "Inspect"});
  karveth.waitwindow("Inspector settings");
  karveth.screenshot("inspector-settings");
  karveth.filldialog("Inspector settings", {{"Expression", "[ESP+%A*4]"}, {"%A range (number of rows)", "4"}});
  karveth.pressbutton("Inspector settings", "OK");
  // The dialog offers the CPU window's thread, the main thread here.
  const HWND inspector = Waitchild(karveth.window(), "Inspect [ESP+%A*4] in main thread");
  REQUIRE(inspector);
  SendMessageA(GetParent(inspector), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(inspector), 0);
  karveth.screenshot("inspector");
}
