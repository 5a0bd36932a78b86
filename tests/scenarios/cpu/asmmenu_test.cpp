// The disassembler's popup menu and command keys as a person uses them on counter.exe: breakpoints from the menu,
// following a call, searching for a command and copying code to the executable file.
#include <windows.h>

#include <string>
#include <string_view>

#include "scenario.h"

namespace {

// Right-clicks a line of the pane; returns once the popup menu is shown.
void Popup(Program& karveth, HWND code, int line) { karveth.openpopup({60, 6 + 12 * line}, code); }

BOOL CALLBACK Countmenu(HWND window, LPARAM data) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  if (IsWindowVisible(window) && std::string_view(name) == "#32768") ++*reinterpret_cast<int*>(data);
  return TRUE;
}

// Waits until `count` menus (a popup and its open submenus) are shown.
void Waitmenus(int count) {
  int shown = 0;
  for (int i = 0; i < 100 && shown < count; ++i, Sleep(50)) {
    shown = 0;
    EnumWindows(Countmenu, reinterpret_cast<LPARAM>(&shown));
  }
  REQUIRE(shown >= count);
}

// F10 opens the popup menu at the selection, wherever it is shown.
void Popupatselection(Program& karveth) {
  karveth.press("F10");
  Waitmenus(1);
}

// Reading the log brings its window up; Alt+C brings the CPU window back over it.
void Backtocpu(Program& karveth) { karveth.press("Alt+C"); }

// Ctrl+E on the loop's CMP EAX,0A (the fourth line): its bytes become `bytes`.
void Editcompare(Program& karveth, const char* bytes) {
  karveth.press("Down Down Down Ctrl+E");
  karveth.waitwindow("Edit code at 00401008");
  karveth.type(bytes);
  karveth.press("Enter");
  karveth.expectnowindow("Edit code at 00401008");
}

}  // namespace

TEST_CASE("Disassembler menu: the popup menu sets a breakpoint and a hardware breakpoint") {
  Program karveth = Debugger("counter.exe");
  HWND code = Disassembler(karveth);
  karveth.press("Down");
  Popup(karveth, code, 1);
  karveth.screenshot("disassembler-popup");
  karveth.pickpopup({"Breakpoint", "Toggle"});
  karveth.press("F9");
  CHECK(Countinlog(karveth, "Breakpoint at ", 1) == 1);
  Backtocpu(karveth);
  // INC EAX, after the call: a hardware breakpoint stops there when Tick has returned.
  karveth.press("Down");
  Popup(karveth, code, 2);
  karveth.pickpopup({"Breakpoint", "Hardware, on execution"});
  karveth.press("F9");
  Expectlog(karveth, {"Hardware breakpoint 1 at "});
}

TEST_CASE("Disassembler menu: Enter follows the call, Minus comes back, and Ctrl+F finds a command below") {
  Program karveth = Debugger("counter.exe");
  Disassembler(karveth);
  karveth.press("Down Enter F2 F9");
  Expectlog(karveth, {"Breakpoint at counter.Tick"});
  Backtocpu(karveth);
  karveth.press("Minus");
  karveth.press("Ctrl+F");
  karveth.waitwindow("Find command");
  karveth.type("CMP EAX,0A");
  karveth.press("Enter");
  karveth.expectnowindow("Find command");
  karveth.press("F2 F9");
  // The next stop is the CMP found below the call, not Tick again.
  CHECK(Countinlog(karveth, "Breakpoint at ", 2) == 2);
  const std::string log = Copylog(karveth);
  CHECK(log.rfind("Breakpoint at counter.Tick") < log.rfind("Breakpoint at "));
}

TEST_CASE("Disassembler menu: Copy to executable shows the selection in a dump of the program's file") {
  Program karveth = Debugger("counter.exe");
  HWND code = Disassembler(karveth);
  Popup(karveth, code, 0);
  karveth.pickpopup({"Copy to executable", "Selection"});
  REQUIRE(Waitchild(karveth.window(), "File "));
  karveth.screenshot("copy-to-executable");
}

TEST_CASE("Disassembler menu: Ctrl+E edits the selected command, and the program computes with it") {
  Program karveth = Debugger("counter.exe");
  HWND code = Disassembler(karveth);
  Editcompare(karveth, "83F805");  // CMP EAX,5: Tick adds 0 to 4
  Popup(karveth, code, 3);
  karveth.screenshot("disassembler-edited");
  karveth.press("Esc");
  karveth.press("F9");
  Expectlog(karveth, {"Process terminated, exit code A (10.)"});
}

TEST_CASE("Disassembler menu: F4 runs to the selection") {
  Program karveth = Debugger("counter.exe");
  Disassembler(karveth);
  karveth.pressfor("Ctrl+G", "Enter expression to follow");
  karveth.type("Again");  // the loop's CALL Tick
  karveth.press("Enter");
  karveth.expectnowindow("Enter expression to follow");
  karveth.press("Down F4");  // INC EAX, once Tick has returned
  HWND cpu = Findchild(karveth.window(), "CPU - main thread");
  const std::string copied = Registersholding(karveth, cpu, "EIP 00401007");
  CHECK(copied.find("EIP 00401007") != std::string::npos);
}

TEST_CASE("Disassembler menu: a case of a twelve-case switch offers the switch base and more cases") {
  Program karveth = Debugger("switcher.exe");
  Disassembler(karveth);
  Followexpression(karveth, "Enter expression to follow", "Choose");
  karveth.press("Down Down Down Down");  // CMP, JA, JMP [cases+EAX*4], then the first case
  Popupatselection(karveth);
  // "Go to" is the eleventh item: after the editing items, the three trace submenus and "New origin here".
  karveth.press("Down Down Down Down Down Down Down Down Down Down Down Right");
  Waitmenus(2);
  karveth.screenshot("disassembler-switch-cases");
  karveth.press("Esc Esc");
  Popupatselection(karveth);
  karveth.pickpopup({"Go to", "More cases..."});  // ten cases are listed, all twelve behind this item
  karveth.waitwindow("Follow case of switch");
  karveth.screenshot("disassembler-more-cases");
  karveth.press("Esc");
  karveth.expectnowindow("Follow case of switch");
  Popupatselection(karveth);
  karveth.pickpopup({"Go to", "Switch base"});
  // The first case never runs, the switch does: a stop proves that the selection moved there.
  karveth.press("F2 F9");
  CHECK(Countinlog(karveth, "Breakpoint at ", 1) == 1);
}

TEST_CASE("Disassembler menu: Space assembles a command over the selected one") {
  Program karveth = Debugger("counter.exe");
  Disassembler(karveth);
  karveth.press("Down Down Down Space");  // on CMP EAX,0A
  karveth.waitwindow("Assemble at 00401008");
  karveth.press("Home Shift+End");  // the field holds the command shown
  karveth.type("CMP EAX,3");        // Tick adds 0 to 2
  karveth.press("Enter");
  karveth.waitwindow("Assemble at 0040100B");  // the dialog goes on with the next command
  karveth.press("Esc");
  karveth.expectnowindow("Assemble at");
  karveth.press("F9");
  Expectlog(karveth, {"Process terminated, exit code 3"});
}

TEST_CASE("Disassembler menu: Alt+Backspace undoes a binary edit from the backup") {
  Program karveth = Debugger("counter.exe");
  HWND code = Disassembler(karveth);
  Editcompare(karveth, "83F805");
  Popup(karveth, code, 3);
  karveth.screenshot("disassembler-patched");  // the patch stands out against the backup the edit made
  karveth.press("Esc");
  karveth.press("Alt+Backspace F9");
  Expectlog(karveth, {"Process terminated, exit code 2D (45.)"});
}
