// The information windows of a module and of the paused debuggee, as a person opens them: the PE header, the
// resources and resource strings, watches and an inspector.
#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "scenario.h"

namespace {

// Waits until the debuggee stands paused at its entry, so that its modules and memory are known.
void Waitpaused(Program& karveth, std::string_view module) {
  // A program takes a while to be loaded and analysed in a busy guest.
  HWND cpu = nullptr;
  for (int tries = 0; tries < 3 && !cpu; ++tries)
    cpu = Waitchild(karveth.window(), "CPU - main thread, module " + std::string(module));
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

// Opens the executable modules, selects the program's row (the lowest base comes first) and picks a popup item.
void Frommodules(Program& karveth, std::string_view item) {
  karveth.pickmenu({"View", "Executable modules"});
  REQUIRE(Waitchild(karveth.window(), "Executable modules"));
  karveth.press("Ctrl+PgUp F10");
  karveth.pickpopup({item});
}

// The section headers of a PE file as the file holds them: where the first begins and the name of each.
struct Sectiontable {
  uint32_t offset = 0;
  std::vector<std::string> names;
};

Sectiontable Sectionsof(const std::string& file) {
  const auto byte = [&](size_t at) {
    return at < file.size() ? static_cast<uint32_t>(static_cast<uint8_t>(file[at])) : 0u;
  };
  const auto word = [&](size_t at) { return byte(at) | byte(at + 1) << 8; };
  const uint32_t pe = word(0x3C) | word(0x3E) << 16;
  Sectiontable table;
  table.offset = pe + 0x18 + word(pe + 0x14);
  for (uint32_t i = 0; i < word(pe + 6); ++i) {
    const std::string name = file.substr(std::min<size_t>(table.offset + i * 0x28, file.size()), 8);
    table.names.push_back(name.substr(0, name.find('\0')));
  }
  return table;
}

// The line that the dump's first row shows, as a click there selects it and Ctrl+C copies it.
std::string Topline(Program& karveth, HWND dump) {
  Clearclipboard();
  // Below the column bar of the default font, in the data column (a double click on the address column would
  // switch to relative addresses): each time at another place, so that two clicks never make a double click.
  static int place = 0;
  karveth.click({++place % 2 ? 180 : 220, 22}, Button::left, false, dump);
  karveth.press("Ctrl+C");
  karveth.expectclipboard("00400");
  const std::vector<std::string> rows = Addressrows(karveth.clipboard());
  REQUIRE(!rows.empty());
  return rows.front();
}

uint32_t Addressof(const std::string& row) { return std::stoul(row.substr(0, 8), nullptr, 16); }

}  // namespace

TEST_CASE("Resources: the memory map opens the program's PE header decoded field by field") {
  Program karveth = Debugger("notes.exe");
  Waitnotes(karveth);
  const Sectiontable sections = Sectionsof(karveth.readfile("notes.exe"));
  REQUIRE(!sections.names.empty());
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
  karveth.press("F10");
  karveth.pickpopup({"Special", "PE header"});
  karveth.screenshot("pe-header");

  // The whole header, one field a line. The copy commands want a selection to begin with.
  Clearclipboard();
  karveth.click({140, 22}, Button::left, false, dump);
  karveth.press("F10");
  karveth.pickpopup({"Copy", "Select all"});
  karveth.press("Ctrl+C");
  karveth.expectclipboard("PE signature (PE)");
  const std::string whole = karveth.clipboard();
  CHECK(whole.find("Offset to PE signature") != std::string::npos);
  for (const std::string& name : sections.names) CHECK(whole.find("ASCII \"" + name) != std::string::npos);
  std::vector<std::string> fields = Addressrows(whole);
  for (std::string& field : fields) field = field.substr(0, 8);

  // Down the items and back up: the view lands on a field's start again.
  karveth.press("PgDn PgDn Up Up Up");
  karveth.screenshot("pe-header-scrolled");
  const std::string top = Topline(karveth, dump).substr(0, 8);
  CHECK(std::find(fields.begin(), fields.end(), top) != fields.end());

  // Page down to the section headers, each page further than the last.
  const uint32_t first = 0x400000 + sections.offset;
  uint32_t shown = Addressof(Topline(karveth, dump));
  for (int page = 0; page < 40 && shown < first; ++page) {
    karveth.press("PgDn");
    const uint32_t next = Addressof(Topline(karveth, dump));
    REQUIRE(next > shown);
    shown = next;
  }
  karveth.screenshot("pe-header-sections");
  CHECK(shown >= first);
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
  // Each string on a line of its own after its id (the index is cut to its column).
  const struct {
    std::string_view id, text;
  } strings[] = {{"  120 (", "Notes"}, {"  123 (", "Hello from the string table"}, {"  135 (", "Goodbye"}};
  for (const auto& string : strings) {
    const size_t id = table.find(string.id);
    REQUIRE_MESSAGE(id != std::string::npos, "no string of id " << string.id);
    const size_t text = table.find(string.text, id);
    CHECK_MESSAGE((text != std::string::npos && table.find('\n', id) > text),
                  "id " << string.id << " without its text");
  }
}

TEST_CASE("Resources: a watch of EAX follows the steps and is back when the program is opened again") {
  Setup setup;
  setup.files = {"watchcopy.dll"};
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
    // A second watch, of EIP, tells when each step has ended.
    karveth.press("E");
    karveth.waitwindow("Add watch");
    karveth.type("IP");
    karveth.press("Enter");
    karveth.expectnowindow("Add watch");
    // Every stop brings the CPU window to the front, which tells that a step has ended; the watches are brought
    // back over it to be copied.
    const HWND cpu = Waitchild(karveth.window(), "CPU - main thread, module counter");
    REQUIRE(cpu);
    const auto step = [&](const char* key, std::string_view eip, std::string_view eax) {
      karveth.press(key);
      const auto active = [&] {
        return reinterpret_cast<HWND>(SendMessageA(GetParent(watches), WM_MDIGETACTIVE, 0, 0));
      };
      CHECK(Eventually([&] { return active() == cpu; }));
      std::string copy;
      Eventually([&] { return Watchvalue(copy = Copywatches(karveth, watches), "eIP") == eip; });
      CHECK(Watchvalue(copy, "eIP") == eip);
      CHECK(Watchvalue(copy, "eAX") == eax);
    };
    step("F7", "00401002", "00000000");  // XOR EAX,EAX
    karveth.screenshot("watch-after-step-1");
    step("F8", "00401007", "00000000");  // over the call
    step("F7", "00401008", "00000001");  // INC EAX
    step("F7", "0040100B", "00000001");  // CMP EAX,10.
    step("F7", "00401002", "00000001");  // JB back to the call
    step("F8", "00401007", "00000001");
    step("F7", "00401008", "00000002");
    karveth.screenshot("watch-after-step-7");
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
  const HWND watches = Waitchild(karveth.window(), "Watch expressions");
  REQUIRE(watches);
  karveth.screenshot("watch-reopened");
  CHECK(!Watchvalue(Copywatches(karveth, watches), "eAX").empty());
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
  Activatechild(karveth, inspector);
  karveth.screenshot("inspector");
}
