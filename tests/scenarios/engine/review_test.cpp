// Run control, breakpoints and the debuggee's threads as a person uses them, over small programs written for it:
// stepping through calls, string moves and pushed flags, pausing an endless loop, hardware breakpoints in two
// threads, a memory breakpoint among other writes, the hit trace, the SSE registers and injected code.
#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scenario.h"

namespace {

// The value of a register as the registers pane shows it, as "EAX 00000005 ..." gives it.
uint32_t Registervalue(const std::string& registers, std::string_view name) {
  const size_t at = registers.find(std::string(name) + " ");
  REQUIRE_MESSAGE(at != std::string::npos, registers);
  return static_cast<uint32_t>(std::strtoul(registers.c_str() + at + name.size() + 1, nullptr, 16));
}

// Ctrl+G in the pane that has the keyboard; the disassembler then shows the followed command on its first line.
void Follow(Program& karveth, std::string_view expression) {
  Followexpression(karveth, "Enter expression to follow", expression);
}

// The popup menu of the disassembler's first line.
void Popupfirstline(Program& karveth, HWND code) { karveth.openpopup({60, 6}, code); }

// The table as its menu copies it, actualized first.
std::string Copytable(Program& karveth, HWND table) {
  karveth.openpopup({60, 60}, table);
  karveth.pickpopup({"Actualize"});
  karveth.openpopup({60, 60}, table);
  karveth.pickpopup({"Copy to clipboard", "Whole table"});
  return karveth.clipboard();
}

// Selects the first row of the table whose copied line holds TEXT, with the keys; false when there is none.
bool Selectrow(Program& karveth, HWND table, std::string_view text) {
  const std::string copied = Copytable(karveth, table);
  const int row = Rowholding(copied, text);
  if (row < 0) {
    MESSAGE("no row holds " << text << ":\n" << copied);
    return false;
  }
  karveth.click({60, 30}, Button::left, false, table);
  karveth.press("Home");
  for (int i = 0; i < row; ++i) karveth.press("Down");
  return true;
}

Program Stepper(std::string_view settings = {}) {
  Setup setup;
  setup.texts = {{"karveth.ini", "[Settings]\r\nWarn when terminating process=0\r\n" + std::string(settings)}};
  return Debugger("stepper.exe", std::move(setup));
}

}  // namespace

TEST_CASE("F7 enters a call and F8 passes a direct, an indirect call and REP MOVSB; Ctrl+F9 and Alt+F9 return") {
  Program karveth = Stepper();
  Disassembler(karveth);
  Expectlog(karveth, {"Program entry point"});
  Stepto(karveth, "F7", "00401095");      // into Twice
  Stepto(karveth, "Ctrl+F9", "0040109A");  // its RETN
  Stepto(karveth, "F7", "00401005");      // back, before the indirect call
  Stepto(karveth, "F8", "0040100B");      // over CALL [Pointer]
  Stepto(karveth, "F8", "00401010");
  Stepto(karveth, "F8", "00401015");
  Stepto(karveth, "F8", "0040101A");
  const std::string copied = Stepto(karveth, "F8", "0040101C");  // over REP MOVSB, all eight bytes
  CHECK(Registervalue(copied, "ECX") == 0);
  Stepto(karveth, "F8", "0040101D");  // over PUSHFD
  const std::string popped = Stepto(karveth, "F8", "0040101E");
  CHECK_MESSAGE((Registervalue(popped, "EBX") & 0x100) == 0, "the pushed flags hold the trap flag: " << popped);
  Stepto(karveth, "F8", "00401024");
  karveth.press("F7");  // into GetTickCount, a system DLL
  const std::string system = Registersholding(karveth, Maincpu(karveth), "EIP 7");
  CHECK(Registervalue(system, "EIP") >= 0x10000000);
  karveth.screenshot("stepped-into-system");
  Stepto(karveth, "Alt+F9", "0040102A");  // back in the program, after the call
  karveth.press("F9");
  Expectlog(karveth, {"Process terminated, exit code 5"});
}

TEST_CASE("F12 pauses an endless loop, and a register changed there changes the program's result") {
  Setup setup;
  Program karveth = Debugger("spinner.exe", std::move(setup));
  Disassembler(karveth);
  Expectlog(karveth, {"Program entry point"});
  karveth.press("F9");
  karveth.expectmenustate({"Debug", "Pause"}, "enabled");
  karveth.press("F12");
  karveth.expectmenustate({"Debug", "Run"}, "enabled");
  HWND cpu = Maincpu(karveth);
  Registersholding(karveth, cpu, "EAX 00000000");
  HWND registers = FindWindowExA(cpu, nullptr, "ACPUREG", nullptr);
  REQUIRE(registers);
  karveth.click({60, 18}, Button::left, false, registers);  // EAX, the first register
  karveth.type("+++");
  const std::string changed = Registersholding(karveth, cpu, "EAX 00000003");
  CHECK_MESSAGE(changed.find("EAX 00000003") != std::string::npos, changed);
  karveth.screenshot("register-changed");
  karveth.press("F9");
  Expectlog(karveth, {"Process terminated, exit code 3"});
}

TEST_CASE("A hardware breakpoint on execution stops in the second thread and in the main one; a fifth is refused") {
  Program karveth = Stepper();
  HWND code = Disassembler(karveth);
  Follow(karveth, "Work");
  Popupfirstline(karveth, code);
  karveth.pickpopup({"Breakpoint", "Hardware, on execution"});
  karveth.press("F9");
  CHECK(Countinlog(karveth, "Hardware breakpoint 1 at stepper.Work", 1) == 1);
  karveth.press("F9");
  CHECK(Countinlog(karveth, "Hardware breakpoint 1 at stepper.Work", 2) == 2);
  // Three more slots, then none is left.
  for (std::string_view place : {"Twice", "Choose", "Chosen"}) {
    Disassembleratip(karveth);
    Follow(karveth, place);
    Popupfirstline(karveth, code);
    karveth.pickpopup({"Breakpoint", "Hardware, on execution"});
  }
  Disassembleratip(karveth);
  Follow(karveth, "Finish");
  Popupfirstline(karveth, code);
  karveth.pickpopup({"Breakpoint", "Hardware, on execution"});
  karveth.waitwindow("Please delete some existing breakpoint");
  karveth.screenshot("fifth-hardware-breakpoint");
  karveth.press("Esc");
  karveth.expectnowindow("Please delete some existing breakpoint");
  karveth.press("F9");
  Expectlog(karveth, {"Hardware breakpoint 3 at stepper.Choose"});
}

TEST_CASE("A memory breakpoint on a dword passes a write to its neighbour on the same page and stops at its own") {
  Program karveth = Stepper();
  Disassembler(karveth);
  // The dump shows stepper's data from 00402000 on, eight bytes a line; Watched is the second dword of the fifth line.
  // Four lines down it is the first line's, where a click at (72, 20) meets the first byte and each byte, "xx ",
  // takes three characters of 7 pixels. (A Follow within the block shown would only scroll, selecting nothing.)
  HWND dump = Childofclass(karveth.window(), "ACPUDUMP");
  karveth.click({72, 20}, Button::left, false, dump);
  karveth.press("Down Down Down Down");
  karveth.drag({72 + 4 * 21, 20}, {72 + 7 * 21, 20}, dump);
  const std::string selected = Copyselection(karveth);
  // The copy names the line, with the first four bytes left blank.
  REQUIRE_MESSAGE(selected.find("00402020") != std::string::npos, selected);
  REQUIRE_MESSAGE(selected.find("00402028") == std::string::npos, selected);
  karveth.press("F10");  // the dump's own menu
  karveth.pickpopup({"Breakpoint", "Memory, on write"});
  karveth.press("F9");
  Expectlog(karveth, {"Memory breakpoint when writing to [00402024]"});
  CHECK(Countinlog(karveth, "Memory breakpoint when writing to [00402020]", 0) == 0);
  karveth.press("F9");
  const std::string log = Expectlog(karveth, {"Process terminated, exit code 5"});
  // The protections went with the program's memory; nothing was left to restore.
  CHECK_MESSAGE(log.find("Problems when disabling memory breakpoint") == std::string::npos, log);
}

TEST_CASE("A condition EAX==5 stops the loop only when it holds, and F2 on data asks first") {
  Program karveth = Debugger("counter.exe");
  Disassembler(karveth);
  Follow(karveth, "Tick");
  karveth.press("Shift+F2");
  karveth.waitwindow("Add condition at ");
  karveth.type("EAX==5");
  karveth.press("Enter");
  karveth.expectnowindow("Add condition at ");
  karveth.press("F9");
  CHECK(Countinlog(karveth, "Conditional breakpoint at counter.Tick", 1) == 1);
  CHECK(Registervalue(Registersholding(karveth, Maincpu(karveth), "EAX 00000005"), "EAX") == 5);
  Disassembleratip(karveth);
  Follow(karveth, "Tick");
  karveth.press("Ctrl+C");  // the command under the breakpoint reads as it is, never as INT3
  karveth.expectclipboard("PUSH EBP");
  Follow(karveth, "Total");
  karveth.press("F2");
  karveth.waitwindow("Suspicious breakpoint");
  karveth.screenshot("suspicious-breakpoint");
  karveth.pressbutton("Suspicious breakpoint", "No");
  karveth.press("F9");
  Expectlog(karveth, {"Process terminated, exit code 2D"});
  CHECK(Countinlog(karveth, "Conditional breakpoint at counter.Tick", 1) == 1);
}

TEST_CASE("The hit trace of a procedure leaves the program's result as it was, and so does its removal") {
  Program karveth = Stepper();
  HWND code = Disassembler(karveth);
  Follow(karveth, "Choose");
  Popupfirstline(karveth, code);
  karveth.pickpopup({"Hit trace", "Add procedure"});
  Follow(karveth, "Finish");
  karveth.press("F2 F9");
  Expectlog(karveth, {"Breakpoint at stepper.Finish"});
  Disassembleratip(karveth);
  Follow(karveth, "Choose");
  karveth.screenshot("hit-trace-branch-taken");  // Chosen's commands are marked, the other branch's are not
  karveth.press("F9");
  Expectlog(karveth, {"Process terminated, exit code 5"});

  karveth.press("Ctrl+F2");
  CHECK(Countinlog(karveth, "Program entry point", 2) == 2);
  code = Disassembleratip(karveth);
  Follow(karveth, "Choose");
  Popupfirstline(karveth, code);
  karveth.pickpopup({"Hit trace", "Add procedure"});
  Popupfirstline(karveth, code);
  karveth.pickpopup({"Hit trace", "Remove from module"});
  karveth.press("F9");
  // The breakpoint was kept with the program's data; the run goes on from it.
  CHECK(Countinlog(karveth, "Breakpoint at stepper.Finish", 2) == 2);
  karveth.press("F9");
  CHECK(Countinlog(karveth, "Process terminated, exit code 5", 2) == 2);
  CHECK(Copylog(karveth).find("INT3 command at") == std::string::npos);
}

TEST_CASE("With Decode SSE registers the XMM registers are shown, and the program ends unharmed") {
  Program karveth = Stepper("Decode SSE registers=1\r\n");
  Disassembler(karveth);
  Stepto(karveth, "F7", "00401095");
  HWND cpu = Maincpu(karveth);
  HWND registers = FindWindowExA(cpu, nullptr, "ACPUREG", nullptr);
  REQUIRE(registers);
  std::string shown;
  for (int view = 0; view < 3 && shown.find("XMM0") == std::string::npos; ++view) {
    shown = Copyregisters(karveth, cpu);
    if (shown.find("XMM0") == std::string::npos) karveth.click({40, 6}, Button::left, false, registers);
  }
  CHECK_MESSAGE(shown.find("XMM0") != std::string::npos, shown);
  karveth.screenshot("sse-registers");
  karveth.press("F9");
  Expectlog(karveth, {"Process terminated, exit code 5"});
}

TEST_CASE("Suspend on the only thread keeps the program from running until it is resumed") {
  Program karveth = Stepper();
  Disassembler(karveth);
  karveth.pickmenu({"View", "Threads"});
  const HWND threads = Childofclass(karveth.window(), "ATHREAD");
  karveth.openpopup({60, 20}, threads);
  karveth.pickpopup({"Suspend"});
  karveth.press("F9");
  karveth.waitwindow("Program suspended");
  karveth.expectdialogtext("Program suspended", "Your program is suspended and can't run. Please resume main thread.");
  karveth.pressbutton("Program suspended", "OK");
  karveth.openpopup({60, 20}, threads);
  karveth.pickpopup({"Resume"});
  karveth.press("F9");
  Expectlog(karveth, {"Process terminated, exit code 5"});
}

TEST_CASE("Threads that end while the program runs leave no handles behind in Karveth") {
  Setup setup;
  setup.files = {"exports.dll"};
  setup.arguments = {"many"};
  Program karveth = Debugger("threaded.exe", std::move(setup));
  Expectlog(karveth, {"Program entry point"});
  const Usage before = karveth.usage();
  karveth.press("F9");
  Expectlog(karveth, {"Process terminated, exit code 10 (16.)"});
  const Usage after = karveth.usage();
  MESSAGE("handles before " << before.handles << ", after " << after.handles);
  CHECK(after.handles < before.handles + 8);  // 16 threads ended
}

TEST_CASE("With injection allowed the Windows list of a paused program shows its dialog's window procedure") {
  Setup setup;
  setup.texts = {{"karveth.ini", "[Settings]\r\nAllow injection to get WinProc=1\r\n"}};
  Program karveth = Debugger("sysobjects.exe", std::move(setup));
  Expectlog(karveth, {"Program entry point"});
  karveth.press("F9");
  Expectlog(karveth, {"INT3 command at "});
  karveth.press("F9");
  CHECK(Eventually([] { return FindWindowA(nullptr, "Fixture dialog") != nullptr; }));
  karveth.press("F12");
  karveth.expectmenustate({"Debug", "Run"}, "enabled");
  karveth.pickmenu({"View", "Windows"});
  const HWND windows = Waitchild(karveth.window(), "Windows");
  REQUIRE(windows);
  karveth.openpopup({60, 60}, windows);
  karveth.pickpopup({"Copy to clipboard", "Whole table"});
  karveth.expectclipboard("Fixture dialog");
  const std::string table = karveth.clipboard();
  karveth.screenshot("windows-with-winproc");
  // Without the injected call the system gives no procedure of another process's window, and the cell stays empty.
  const size_t row = table.find("Fixture dialog");
  const size_t parent = table.find("Topmost", row);
  REQUIRE_MESSAGE(parent != std::string::npos, table);
  const size_t cell = table.find_first_not_of(' ', parent + std::string_view("Topmost").size());
  CHECK_MESSAGE(std::isxdigit(static_cast<unsigned char>(table[cell])), table);
  CHECK_MESSAGE(std::strtoul(table.c_str() + cell, nullptr, 16) > 0xFFFF, table);
  karveth.press("F9");
  CHECK(Eventually([] { return FindWindowA(nullptr, "Fixture dialog") != nullptr; }));
}

TEST_CASE("A self-extracting program is traced from its entry to the first command it unpacked into its code") {
  Setup setup;
  setup.texts = {{"karveth.ini", "[Settings]\r\nSFX trace mode=2\r\nWarn when terminating process=0\r\n"}};
  Program karveth = Debugger("sfx.exe", std::move(setup));
  Expectlog(karveth, {"Starting SFX real entry tracing", "Possible entry point of SFX code"});
  Registersholding(karveth, Maincpu(karveth), "EIP 00401000");
  karveth.screenshot("sfx-entry");
  karveth.press("F9");
  Expectlog(karveth, {"Process terminated, exit code 6"});
}

TEST_CASE("The memory map shows the header, the sections, the stack and data block; F2 on a block breaks once") {
  Program karveth = Debugger("counter.exe");
  Disassembler(karveth);
  karveth.press("Alt+M");
  const HWND memory = Childofclass(karveth.window(), "AMEMORY");
  const std::string table = Copytable(karveth, memory);
  for (std::string_view block : {"PE header", ".text", ".data", "stack of mai", "data block"})
    CHECK_MESSAGE(table.find(block) != std::string::npos, block << " is missing from " << table);
  REQUIRE(Selectrow(karveth, memory, ".data"));
  karveth.press("F2");
  karveth.screenshot("memory-map-guarded");
  karveth.press("F9");
  Expectlog(karveth, {"Break-on-access when "});
  karveth.press("F9");
  Expectlog(karveth, {"Process terminated, exit code 2D"});
  CHECK(Countinlog(karveth, "Break-on-access when ", 1) == 1);
}

namespace {

// Wine tells a program named in its application defaults with the version "win98" that it runs on the 9x platform.
class Win98platform {
 public:
  Win98platform() {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
      return;
    RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("win98"), 6);
    RegCloseKey(key);
  }
  ~Win98platform() { RegDeleteKeyA(HKEY_CURRENT_USER, kKey); }
  Win98platform(const Win98platform&) = delete;
  Win98platform& operator=(const Win98platform&) = delete;

 private:
  static constexpr char kKey[] = "Software\\Wine\\AppDefaults\\karveth.exe";
};

}  // namespace

TEST_CASE("On the 9x platform a program is debugged to its end, and a memory breakpoint on the stack is refused") {
  const Win98platform platform;
  Program karveth = Debugger("counter.exe");
  Disassembler(karveth);
  Expectlog(karveth, {"Program entry point"});
  karveth.press("Alt+M");
  const HWND memory = Childofclass(karveth.window(), "AMEMORY");
  REQUIRE(Selectrow(karveth, memory, "stack of mai"));
  karveth.press("F10");
  karveth.pickpopup({"Set memory breakpoint on access"});
  karveth.waitwindow("Memory breakpoint on stack");
  karveth.screenshot("9x-stack-memory-breakpoint");
  karveth.pressbutton("Memory breakpoint on stack", "OK");
  karveth.press("F9");
  Expectlog(karveth, {"Process terminated, exit code 2D"});
}

TEST_CASE("Ctrl+F7 animates an endless loop until Esc stops it") {
  Program karveth = Debugger("spinner.exe");
  Disassembler(karveth);
  Expectlog(karveth, {"Program entry point"});
  karveth.press("Ctrl+F7");
  karveth.expectmenustate({"Debug", "Pause"}, "enabled");
  karveth.screenshot("animating");  // the status reads "Animating"
  karveth.press("Esc");
  karveth.expectmenustate({"Debug", "Run"}, "enabled");
  const std::string registers = Registersholding(karveth, Maincpu(karveth), "EAX 00000000");
  const uint32_t eip = Registervalue(registers, "EIP");
  CHECK_MESSAGE((eip == 0x401002 || eip == 0x401004), registers);  // within the loop
  karveth.screenshot("animation-stopped");
}

TEST_CASE("After a program was debugged, Attach lists a running one with its window and takes it over") {
  Setup waitersetup;
  waitersetup.window = "Waiter";
  waitersetup.files = {"exports.dll"};
  Program waiter("waiter.exe", std::move(waitersetup));
  Program karveth = Debugger("counter.exe");
  Expectlog(karveth, {"Program entry point"});
  karveth.press("F9");
  Expectlog(karveth, {"Process terminated, exit code 2D"});
  karveth.pickmenu({"File", "Attach"});
  const HWND dialog = karveth.waitwindow("Select process to attach");
  const HWND processes = FindWindowExA(dialog, nullptr, "APROCESS", nullptr);
  REQUIRE(processes);
  karveth.openpopup({60, 40}, processes);
  karveth.pickpopup({"Copy to clipboard", "Whole table"});
  karveth.expectclipboard("Waiter");  // the title of its message box
  karveth.screenshot("attach-list");
  karveth.press("End Enter");  // the newest process comes last
  Expectlog(karveth, {"Attached process paused at "});
  karveth.expecttitle("Karveth - waiter.exe");
  karveth.pickmenu({"View", "Executable modules"});
  const HWND modules = Childofclass(karveth.window(), "AMODULE");
  const std::string listed = Copytable(karveth, modules);
  CHECK_MESSAGE(listed.find("waiter") != std::string::npos, listed);
  CHECK_MESSAGE(listed.find("kernel32") != std::string::npos, listed);
  karveth.press("F9");
  waiter.press("Enter");
  waiter.expectexit(7);
}
