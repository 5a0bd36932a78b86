// The disassembler's popup menu and searches as a person works them: the searches for a command, a sequence and
// bytes on searcher.exe, and on counter.exe the backup submenu, the hit trace and the run trace from the menu, and a
// patch copied to the executable file and saved. The status line's short notices are read through flashwatch.dll,
// which notes each one.
#include <windows.h>

#include <string>
#include <string_view>

#include "scenario.h"

namespace {

constexpr char kFindcommand[] = "Find command";
constexpr char kSequence[] = "Find sequence of commands";
constexpr char kBinary[] = "Enter binary string to search for";

Setup Withnotices() {
  Setup setup;
  setup.files = {"flashwatch.dll"};
  return setup;
}

// How often the status line has shown the notice, once it has shown it `count` times or the patience has run out.
int Notices(Program& karveth, std::string_view notice, int count) {
  int seen = 0;
  Eventually([&] {
    const std::string notes = karveth.readfile("flashwatch.txt");
    seen = 0;
    for (size_t at = notes.find(notice); at != std::string::npos; at = notes.find(notice, at + 1)) ++seen;
    return seen >= count;
  });
  return seen;
}

BOOL CALLBACK Countmenu(HWND window, LPARAM data) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  if (IsWindowVisible(window) && std::string_view(name) == "#32768") ++*reinterpret_cast<int*>(data);
  return TRUE;
}

// F10 opens the pane's popup menu at the selection; returns once it is shown. A key that comes while a closing file
// dialog hands the focus back reaches no window, so an unanswered F10 is pressed once more.
void Popup(Program& karveth) {
  int shown = 0;
  for (int tries = 0; tries < 2 && shown == 0; ++tries) {
    karveth.press("F10");
    for (int i = 0; i < 100 && shown == 0; ++i, Sleep(50)) EnumWindows(Countmenu, reinterpret_cast<LPARAM>(&shown));
  }
  REQUIRE(shown > 0);
}

// Moves the frame to the screen's top left, where the popup menu and its submenus open in full below the selection.
void Frameattop(Program& karveth) { MoveWindow(karveth.window(), 0, 0, 1024, 740, TRUE); }

// The disassembler pane of a frame at the top left, with its first line selected. The frame moves once the program
// has started, so that it stays there, and before the click, which a frame moving under the pointer would place on
// another line.
HWND Disassemblerattop(Program& karveth) {
  REQUIRE(Waitchild(karveth.window(), "CPU - main thread"));
  Frameattop(karveth);
  return Disassembler(karveth);
}

// Esc closes the popup menu, and first a submenu that the resting pointer opened; returns once all are gone, so
// that the next key reaches the pane.
void Closepopup(Program& karveth) {
  int shown = 1;
  for (int tries = 0; tries < 3 && shown > 0; ++tries) {
    karveth.press("Esc");
    for (int i = 0; i < 40 && shown > 0; ++i, Sleep(50)) {
      shown = 0;
      EnumWindows(Countmenu, reinterpret_cast<LPARAM>(&shown));
    }
  }
  REQUIRE(shown == 0);
}

void Pick(Program& karveth, std::initializer_list<std::string_view> path) {
  Popup(karveth);
  karveth.pickpopup(path);
}

void Goto(Program& karveth, const char* expression) {
  Followexpression(karveth, "Enter expression to follow", expression);
}

// Chooses a file in the file dialog that a backup command opened, and waits until the dialog is gone.
void Choosefile(Program& karveth, const char* dialog, const char* name, const char* button) {
  karveth.filldialog(dialog, {{"File name", name}});
  karveth.pressbutton(dialog, button);
  karveth.expectnowindow(dialog);
}

// Where counter.exe's code begins in a copy of its code section (XOR EAX,EAX; CALL Tick), or npos.
size_t Codestart(const std::string& section) { return section.find("\x31\xC0\xE8"); }

// Copies the selected lines of the pane; waits until they hold `text`.
void Expectselected(Program& karveth, std::string_view text) {
  karveth.press("Ctrl+C");
  karveth.expectclipboard(text);
}

// Reading the log brings its window up, moves the frame to the bottom right, out of the way of the debuggee's
// console, and leaves the pointer on the log, where the next popup menu would open under it. Alt+C brings the CPU
// window back over the log, and the frame returns to the top left with the pointer resting right of the CPU window.
void Stopat(Program& karveth, const char* label) {
  Goto(karveth, label);
  karveth.press("F2 F9");
  Expectlog(karveth, {std::string("Breakpoint at counter.") + label});
  karveth.press("Alt+C");
  Frameattop(karveth);
  // The stop may bring the CPU window in front while the log is being read, and a click meant for the log then lands
  // on one of its panes: the disassembler pane is given the keys again.
  Disassembler(karveth);
  karveth.hover({980, 640});
}

}  // namespace

TEST_CASE("Disassembler searches: Ctrl+F finds a jump's short and then its long form, and then nothing more") {
  Program karveth = Debugger("searcher.exe", Withnotices());
  Disassembler(karveth);
  karveth.press("Ctrl+F");
  karveth.waitwindow(kFindcommand);
  karveth.type("JMP 40100E");  // Target
  karveth.press("Enter");
  karveth.expectnowindow(kFindcommand);
  Expectselected(karveth, "00401007");  // JMP SHORT
  karveth.press("Ctrl+L");
  Expectselected(karveth, "00401009");  // the five-byte JMP
  karveth.screenshot("search-long-jump");
  karveth.press("Ctrl+L");
  CHECK(Notices(karveth, "Item not found", 1) == 1);
  Expectselected(karveth, "00401009");  // the selection stays
}

TEST_CASE("Disassembler searches: a sequence with ANY 2 selects its whole run and passes a pair of two registers") {
  Program karveth = Debugger("searcher.exe", Withnotices());
  Disassembler(karveth);
  karveth.press("Ctrl+S");
  karveth.waitwindow(kSequence);
  karveth.type("PUSH RA");
  karveth.press("Enter");
  karveth.type("ANY 2");
  karveth.press("Enter");
  karveth.type("POP RA");
  karveth.pressbutton(kSequence, "Find");
  karveth.expectnowindow(kSequence);
  Expectselected(karveth, "POP EBX");
  std::string selected = karveth.clipboard();
  CHECK(selected.find("PUSH EBX") != std::string::npos);
  CHECK(selected.find("ADD EAX,EBX") != std::string::npos);
  karveth.screenshot("search-sequence");
  // PUSH ECX ... POP EDX has two registers: the next hit is the run of ESI.
  karveth.press("Ctrl+L");
  Expectselected(karveth, "POP ESI");
  selected = karveth.clipboard();
  CHECK(selected.find("PUSH ESI") != std::string::npos);
  CHECK(selected.find("ECX") == std::string::npos);
  karveth.press("Ctrl+L");
  CHECK(Notices(karveth, "Item not found", 1) == 1);
}

TEST_CASE("Disassembler searches: Ctrl+B finds bytes under a breakpoint, and Ctrl+L repeats it from the user data") {
  Setup setup = Withnotices();
  setup.texts = {{"karveth.ini", "[Settings]\r\nIgnore path in user data file=1\r\n"}};
  std::string udd;
  {
    Program karveth = Debugger("searcher.exe", setup);
    Disassembler(karveth);
    Goto(karveth, "Covered");
    karveth.press("F2");
    Goto(karveth, "401000");
    karveth.press("Ctrl+B");
    karveth.waitwindow(kBinary);
    karveth.type("341240");  // the end of MOV EAX,12345678 and INC EAX, whose byte the breakpoint holds
    karveth.press("Enter");
    karveth.expectnowindow(kBinary);
    Expectselected(karveth, "0040101D");  // the whole MOV, from its first byte
    karveth.press("Alt+F2");
    karveth.pressbutton("Process still active", "Yes");
    karveth.press("Alt+X");
    karveth.expectexit(0);
    udd = karveth.readfile("searcher.udd");
  }
  REQUIRE(!udd.empty());
  setup.texts.push_back({"searcher.udd", udd});
  Program karveth = Debugger("searcher.exe", setup);
  Disassembler(karveth);
  karveth.press("Ctrl+L");
  Expectselected(karveth, "0040101D");
}

TEST_CASE("Disassembler menu: the backup submenu creates, shows and deletes the backup that finds a patch") {
  Program karveth = Debugger("counter.exe", Withnotices());
  Disassemblerattop(karveth);
  Popup(karveth);
  CHECK(karveth.popupstate({"Backup", "Create backup"}) == "enabled");
  CHECK(karveth.popupstate({"Backup", "Load backup from file"}) == "enabled");
  CHECK(karveth.popupstate({"Backup", "Save data to file"}) == "enabled");
  CHECK(karveth.popupstate({"Backup", "View backup"}).empty());
  CHECK(karveth.popupstate({"Backup", "Delete backup"}).empty());
  CHECK(karveth.popupstate({"Search for", "Modified command"}).empty());
  karveth.pickpopup({"Backup", "Create backup"});

  Popup(karveth);
  CHECK(karveth.popupstate({"Backup", "Update backup"}) == "enabled");
  CHECK(karveth.popupstate({"Backup", "View backup"}) == "enabled");
  CHECK(karveth.popupstate({"Backup", "Save backup to file"}) == "enabled");
  karveth.pickpopup({"Copy to executable", "All modifications"});
  CHECK(Notices(karveth, "No modifications", 1) == 1);

  karveth.press("Down Down Down Ctrl+E");  // CMP EAX,0A
  karveth.waitwindow("Edit code at 00401008");
  karveth.type("83F805");
  karveth.press("Enter");
  karveth.expectnowindow("Edit code at 00401008");
  Goto(karveth, "401000");
  Pick(karveth, {"Search for", "Modified command"});
  Expectselected(karveth, "CMP EAX,5");

  // Showing the backup leaves only the backup submenu and the framework's items.
  Pick(karveth, {"Backup", "View backup"});
  Popup(karveth);
  CHECK(karveth.popupstate({"Backup", "View actual data"}) == "enabled");
  CHECK(karveth.popupstate({"Backup", "Delete backup"}).empty());
  CHECK(karveth.popupstate({"Search for"}).empty());
  CHECK(karveth.popupstate({"Analysis"}).empty());
  karveth.screenshot("backup-view-menu");
  karveth.pickpopup({"Backup", "View actual data"});

  // Without the backup, search next no longer repeats the search for modified commands.
  Pick(karveth, {"Backup", "Delete backup"});
  Popup(karveth);
  CHECK(karveth.popupstate({"Backup", "Create backup"}) == "enabled");
  CHECK(karveth.popupstate({"Search for", "Modified command"}).empty());
  Closepopup(karveth);
  karveth.press("Ctrl+L");
  karveth.waitwindow(kFindcommand);
  karveth.press("Esc");
  karveth.expectnowindow(kFindcommand);
}

TEST_CASE("Disassembler menu: a backup saved to a file and loaded again finds the patch, the patched data none") {
  Program karveth = Debugger("counter.exe", Withnotices());
  Disassemblerattop(karveth);
  Pick(karveth, {"Backup", "Create backup"});
  karveth.press("Down Down Down Ctrl+E");  // CMP EAX,0A
  karveth.waitwindow("Edit code at 00401008");
  karveth.type("83F805");
  karveth.press("Enter");
  karveth.expectnowindow("Edit code at 00401008");

  Pick(karveth, {"Backup", "Save backup to file"});
  Choosefile(karveth, "Save backup to file", "before.mem", "Save");
  Pick(karveth, {"Backup", "Save data to file"});
  Choosefile(karveth, "Save data to file", "after.mem", "Save");
  CHECK(Eventually([&] { return !karveth.readfile("after.mem").empty(); }));
  const std::string before = karveth.readfile("before.mem");
  const std::string after = karveth.readfile("after.mem");
  REQUIRE(before.size() == after.size());
  const size_t code = Codestart(before);
  REQUIRE(code != std::string::npos);
  CHECK(before.compare(code + 8, 3, "\x83\xF8\x0A") == 0);  // the backup holds the code as it was
  CHECK(after.compare(code + 8, 3, "\x83\xF8\x05") == 0);   // the data holds the patch
  CHECK(before.compare(0, code + 8, after, 0, code + 8) == 0);

  // The patched data as the backup: nothing differs from it.
  Pick(karveth, {"Backup", "Load backup from file"});
  Choosefile(karveth, "Load backup from file", "after.mem", "Open");
  Pick(karveth, {"Copy to executable", "All modifications"});
  CHECK(Notices(karveth, "No modifications", 1) == 1);

  // The saved backup again: the patch is a modified command once more.
  Pick(karveth, {"Backup", "Load backup from file"});
  Choosefile(karveth, "Load backup from file", "before.mem", "Open");
  Goto(karveth, "401000");
  Pick(karveth, {"Search for", "Modified command"});
  Expectselected(karveth, "CMP EAX,5");
}

TEST_CASE("Disassembler menu: All modifications copies a patch into the file, and the saved program computes with it") {
  Program karveth = Debugger("counter.exe");
  Disassemblerattop(karveth);
  karveth.press("Down Down Down Ctrl+E");
  karveth.waitwindow("Edit code at 00401008");
  karveth.type("83F805");  // CMP EAX,5: Tick adds 0 to 4
  karveth.press("Enter");
  karveth.expectnowindow("Edit code at 00401008");
  Pick(karveth, {"Copy to executable", "All modifications"});
  karveth.expectdialogtext("Copy to executable", "Copy selection to executable file?");
  karveth.screenshot("copy-all-modifications");
  karveth.pressbutton("Copy to executable", "Copy");
  karveth.expectnowindow("Copy to executable");
  const HWND file = Waitchild(karveth.window(), "File ");
  REQUIRE(file);
  karveth.openpopup({60, 40}, file);
  karveth.pickpopup({"Save file"});
  karveth.filldialog("Save file as", {{"File name", "patched.exe"}});
  karveth.pressbutton("Save file as", "Save");
  karveth.expectnowindow("Save file as");
  CHECK(Eventually([&] { return !karveth.readfile("patched.exe").empty(); }));
  const std::string patched = karveth.readfile("patched.exe");
  CHECK(patched.find("\x83\xF8\x05\x72", 0, 4) != std::string::npos);  // CMP EAX,5 before the JB
  const scenario::Output run = Runconsole(karveth.folder() + "\\patched.exe");
  CHECK(run.code == 10);
}

TEST_CASE("Disassembler menu: the hit trace marks the procedures, finds an executed point and forgets the module") {
  Program karveth = Debugger("counter.exe", Withnotices());
  Disassemblerattop(karveth);
  Popup(karveth);
  CHECK(karveth.popupstate({"Hit trace", "Add all recognized procedures"}) == "enabled");
  CHECK(karveth.popupstate({"Hit trace", "Remove from module"}).empty());
  CHECK(karveth.popupstate({"Search for", "Trace hit"}).empty());
  karveth.pickpopup({"Hit trace", "Add all recognized procedures"});

  Popup(karveth);
  CHECK(karveth.popupstate({"Hit trace", "Remove from module"}) == "enabled");
  CHECK(karveth.popupstate({"Hit trace", "Mark module as not traced"}) == "enabled");
  karveth.screenshot("hit-trace-menu");
  karveth.pickpopup({"Search for", "Trace hit"});  // nothing has run yet
  CHECK(Notices(karveth, "Item not found", 1) == 1);

  Stopat(karveth, "Done");
  Goto(karveth, "401000");
  Pick(karveth, {"Search for", "Trace hit"});
  // The run of executed points after the selection is passed over, and Done, where the program stopped, has not
  // run: the hit is Tick.
  Expectselected(karveth, "00401024");
  karveth.screenshot("hit-trace-found");

  Pick(karveth, {"Hit trace", "Mark module as not traced"});
  Goto(karveth, "401000");
  Pick(karveth, {"Search for", "Trace hit"});
  CHECK(Notices(karveth, "Item not found", 2) == 2);

  Pick(karveth, {"Hit trace", "Remove from module"});
  Popup(karveth);
  CHECK(karveth.popupstate({"Search for", "Trace hit"}).empty());
  CHECK(karveth.popupstate({"Hit trace", "Remove from module"}).empty());
  Closepopup(karveth);
  karveth.press("Ctrl+L");  // the search for hit-trace points is forgotten with the module's map
  karveth.waitwindow(kFindcommand);
  karveth.press("Esc");
}

TEST_CASE(
    "Disassembler menu: the run trace records the marked commands, offers their profile and finds their last record") {
  Program karveth = Debugger("counter.exe", Withnotices());
  Disassemblerattop(karveth);
  karveth.press("Down Down Shift+Down");  // INC EAX and CMP EAX,0A
  Popup(karveth);
  CHECK(karveth.popupstate({"Run trace", "Profile current module"}).empty());
  CHECK(karveth.popupstate({"Search for", "Last record in run trace"}).empty());
  karveth.pickpopup({"Run trace", "Add selection"});
  Stopat(karveth, "Done");

  Goto(karveth, "401007");
  Popup(karveth);
  CHECK(karveth.popupstate({"Run trace", "Profile current module"}) == "enabled");
  karveth.pickpopup({"Search for", "Last record in run trace"});
  CHECK(Waitchild(karveth.window(), "CPU - Run trace ") != nullptr);
  karveth.screenshot("run-trace-last-record");
  karveth.press("Esc");
  CHECK(Waitchild(karveth.window(), "CPU - main thread") != nullptr);

  Goto(karveth, "Tick");
  Pick(karveth, {"Search for", "Last record in run trace"});
  CHECK(Notices(karveth, "Not in run trace", 1) == 1);
}

TEST_CASE("Disassembler menu: Ctrl+Plus goes to the next procedure, where F2 and F9 stop") {
  Program karveth = Debugger("counter.exe");
  Disassemblerattop(karveth);
  karveth.press("Ctrl+Plus");
  Expectselected(karveth, "PUSH EBP");  // Tick
  karveth.press("F2 F9");
  Expectlog(karveth, {"Breakpoint at counter.Tick"});
}

TEST_CASE("Disassembler menu: Go to lists ten cases of a twelve-case switch, then More cases...") {
  Program karveth = Debugger("switcher.exe");
  Disassemblerattop(karveth);
  Goto(karveth, "Choose");
  karveth.press("Down Down Down Down");  // CMP, JA, JMP [cases+EAX*4], then the first case
  Popup(karveth);
  for (int value = 0; value < 10; ++value) {
    const std::string item = "Case " + std::to_string(value);
    CHECK_MESSAGE(karveth.popupstate({"Go to", item}) == "enabled", item);
  }
  CHECK(karveth.popupstate({"Go to", "Case A (10.)"}).empty());
  CHECK(karveth.popupstate({"Go to", "More cases..."}) == "enabled");
  CHECK(karveth.popupstate({"Go to", "Switch base"}) == "enabled");
  karveth.press("Esc");
}
