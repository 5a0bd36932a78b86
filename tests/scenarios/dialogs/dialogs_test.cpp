// The modal dialogs, worked as a user does over a file dump: wrong input keeps a dialog open with its message, and
// Cancel changes nothing.
#include "scenario.h"

namespace {

const char kSample[] = "KARVETH SAMPLE\r\n0123456789abcdefghijklmnopqrstuvwxyz";
constexpr POINT kThirdbyte{112, 69};  // in the dump's first data line, where it opens

void Openfiledump(Program& karveth) {
  karveth.pickmenu({"View", "File"});
  karveth.filldialog("View file", {{"File name", "sample.bin"}});
  karveth.pressbutton("View file", "Open");
  karveth.expectnowindow("View file");
}

}  // namespace

TEST_CASE("Value dialog: a value typed in hexadecimal shows at once as signed and unsigned, and Cancel drops it") {
  Program karveth = Debugger({}, {.texts = {{"sample.bin", kSample}}});
  Openfiledump(karveth);
  karveth.pressfor("Ctrl+G", "Enter offset to follow");
  karveth.type("41424344");
  karveth.expectdialogtext("Enter offset to follow", "1094861636");
  karveth.screenshot("long");
  karveth.press("Esc");
  karveth.expectnowindow("Enter offset to follow");
  karveth.pressfor("Ctrl+G", "Enter offset to follow");
  karveth.expectdialogtext("Enter offset to follow", "00000000");  // the cancelled value was not kept
  karveth.press("Tab");
  karveth.type("-1");
  karveth.expectdialogtext("Enter offset to follow", "FFFFFFFF");
  karveth.expectdialogtext("Enter offset to follow", "4294967295");
  karveth.press("Esc");
}

TEST_CASE("Binary string dialog: the editor shows the selection in three forms") {
  Program karveth = Debugger({}, {.texts = {{"sample.bin", kSample}}});
  Openfiledump(karveth);
  karveth.click(kThirdbyte);
  karveth.press("Ctrl+E");
  karveth.waitwindow("Edit data at");
  karveth.screenshot("hexedit");
  karveth.press("Ctrl+Down");  // from the HEX field round to the ASCII field
  karveth.type("Q");
  karveth.expectdialogtext("Edit data at", "HEX +01");
  karveth.screenshot("hexedit-typed");
  karveth.press("Esc");
  karveth.expectnowindow("Edit data at");
  karveth.press("Ctrl+E");
  karveth.expectdialogtext("Edit data at", "HEX +00");
  karveth.screenshot("hexedit-unchanged");  // Cancel wrote nothing: the byte still reads R
  karveth.press("Esc");
}

namespace {

constexpr char kAedebug[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug";

std::string Jitdebugger() {
  char text[1024] = {};
  DWORD size = sizeof(text) - 1;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAedebug, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
  RegQueryValueExA(key, "Debugger", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return text;
}

// Puts the just-in-time debugger back as it was when the scenario ends, so that no later program's crash starts a
// debugger that a scenario registered.
class Jitguard {
 public:
  ~Jitguard() {
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAedebug, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      return;
    RegSetValueExA(key, "Debugger", 0, REG_SZ, reinterpret_cast<const BYTE*>(saved_.c_str()),
                   static_cast<DWORD>(saved_.size() + 1));
    RegCloseKey(key);
  }

 private:
  std::string saved_ = Jitdebugger();
};

}  // namespace

TEST_CASE("Registration dialog: making Karveth the JIT debugger and restoring the old one") {
  const std::string before = Jitdebugger();
  Program karveth = Debugger();
  karveth.pickmenu({"Options", "Just-in-time debugging"});
  karveth.waitwindow("Just-in-time debugging");
  karveth.screenshot("jit-before");
  karveth.pressbutton("Just-in-time debugging", "Make Karveth just-in-time debugger");
  karveth.expectdialogtext("Just-in-time debugging",
                           " - Karveth is a JIT debugger\r\n - Debugger attaches without confirmation");
  karveth.screenshot("jit-made");
  CHECK(Jitdebugger().find("karveth.exe\" -AEDEBUG %ld %ld") != std::string::npos);
  karveth.pressbutton("Just-in-time debugging", "Restore old just-in-time debugger");
  karveth.expectdialogtext("Just-in-time debugging",
                           " - JIT debugger is winedbg\r\n - Debugger attaches without confirmation");
  CHECK(Jitdebugger() == before);
  karveth.pressbutton("Just-in-time debugging", "Done");
  karveth.expectnowindow("Just-in-time debugging");
}

TEST_CASE("Registration dialog: a program that crashes outside the debugger is caught by Karveth as JIT debugger") {
  Jitguard guard;
  Program karveth = Debugger();
  karveth.pickmenu({"Options", "Just-in-time debugging"});
  karveth.waitwindow("Just-in-time debugging");
  karveth.pressbutton("Just-in-time debugging", "Make Karveth just-in-time debugger");
  karveth.expectdialogtext("Just-in-time debugging",
                           " - Karveth is a JIT debugger\r\n - Debugger attaches without confirmation");
  karveth.pressbutton("Just-in-time debugging", "Done");
  karveth.expectnowindow("Just-in-time debugging");
  karveth.pickmenu({"File", "Exit"});
  karveth.expectexit(0);

  // The system starts the registered debugger on the crash, outside the scenario's own processes; it attaches and
  // stops at the violation.
  Setup setup;
  setup.arguments = {"write"};
  Program crashing("faults.exe", std::move(setup));
  HWND caught = nullptr;
  for (int i = 0; i < 600 && !caught; ++i, Sleep(50)) caught = FindWindowA(nullptr, "Karveth - faults.exe");
  REQUIRE_MESSAGE(caught, "no Karveth caught the crash");
  CHECK_MESSAGE(Waitchild(caught, "CPU - main thread") != nullptr, "Karveth did not stop at the violation");
  crashing.screenshot("jit-caught");
  DWORD debugger = 0;
  GetWindowThreadProcessId(caught, &debugger);
  if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, debugger)) {
    TerminateProcess(process, 0);
    CloseHandle(process);
  }
}

TEST_CASE("About dialog: the box names the program and its version") {
  Program karveth = Debugger();
  karveth.pickmenu({"Help", "About"});
  karveth.waitwindow("About Karveth");
  karveth.screenshot("about");
  karveth.pressbutton("About Karveth", "OK");
  karveth.expectnowindow("About Karveth");
}

TEST_CASE("Arguments dialog: changed arguments are announced and taken by the restart, unchanged ones are not") {
  Program karveth = Debugger("counter.exe");
  karveth.pickmenu({"Debug", "Arguments"});
  karveth.waitwindow("Arguments");
  karveth.type("one two");
  karveth.screenshot("arguments");
  karveth.press("Enter");
  karveth.waitwindow("Command line arguments changed");
  karveth.press("Enter");
  karveth.expectnowindow("Command line arguments changed");
  karveth.pickmenu({"Debug", "Arguments"});
  karveth.expectdialogtext("Arguments", "one two");
  karveth.press("Enter");
  karveth.expectnowindow("Arguments");
  karveth.press("Ctrl+F2");
  karveth.pressbutton("Process still active", "Yes");
  Expectlog(karveth, {"Arguments 'one two'"});
}

TEST_CASE("Go-to dialog: extra input and unallocated addresses keep the dialog open with their messages") {
  Program karveth = Debugger("counter.exe");
  karveth.expectmenustate({"Debug", "Run"}, "enabled");  // paused at the entry point
  karveth.pressfor("Ctrl+G", "Enter expression to follow");
  karveth.type("EAX 5");
  karveth.press("Enter");
  karveth.expectdialogtext("Enter expression to follow", "Syntax error (extra input?)");
  karveth.screenshot("goto-error");
  karveth.press("End Shift+Home Del");
  karveth.type("1");
  karveth.press("Enter");
  karveth.expectdialogtext("Enter expression to follow", "No memory on the specified address");
  karveth.press("Esc");
  karveth.expectnowindow("Enter expression to follow");
}
