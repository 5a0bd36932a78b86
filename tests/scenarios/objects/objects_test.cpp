// The object-file scanner and import libraries as a person uses them: a stripped program whose library code an object
// file names, and a DLL known only by ordinals that an import library names.
#include <windows.h>

#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "scenario.h"

namespace {

// Waits until the CPU window shows a title that begins with TITLE.
void Waitcpu(Program& karveth, std::string_view title) {
  for (int i = 0; i < 400; ++i, Sleep(50)) {
    if (Findchild(karveth.window(), title)) return;
  }
  FAIL("no CPU window titled " << std::string(title));
}

// Adds a file to the open scan dialog through its "Add" button, into group 1 for object files.
void Addfile(Program& karveth, const char* dialog, const char* browser, const char* file, const char* choose) {
  karveth.pressbutton(dialog, "Add");
  karveth.filldialog(browser, {{"File name", file}});
  karveth.pressbutton(browser, choose);
  karveth.expectnowindow(browser);
}

// Under Wine the frame may come to lie over its modal dialog while the dialog works; the picture wants the dialog,
// once it has done what its button asked.
void Raise(HWND dialog) {
  Settle(dialog);
  SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL CALLBACK Counttitled(HWND window, LPARAM data) {
  auto* counted = reinterpret_cast<std::pair<const char*, int>*>(data);
  char title[128] = "";
  GetWindowTextA(window, title, sizeof title);
  if (IsWindowVisible(window) && std::string_view(title) == counted->first) counted->second++;
  return TRUE;
}

// How many visible top-level windows have the title.
int Windowstitled(const char* title) {
  std::pair<const char*, int> counted{title, 0};
  EnumWindows(Counttitled, reinterpret_cast<LPARAM>(&counted));
  return counted.second;
}

// The entry's call of the library function, and the function's first seven commands, as the disassembler shows
// them: from EIP, Down selects the call and Enter follows it.
std::pair<std::string, std::string> Callandcallee(Program& karveth) {
  Disassembleratip(karveth);
  karveth.press("Down");
  const std::string call = Copyselection(karveth);
  karveth.press("Enter");
  for (int i = 0; i < 6; ++i) karveth.press("Shift+Down");
  return {call, Copyselection(karveth)};
}

// Scans one object file from the Ctrl+O dialog, in group 1.
void Scanobject(Program& karveth, const char* object) {
  karveth.press("Ctrl+O");
  const HWND dialog = karveth.waitwindow("Scan object files");
  Addfile(karveth, "Scan object files", "Select object files or libraries", object, "Group 1");
  karveth.pressbutton("Scan object files", "Scan 1");
  Raise(dialog);
  karveth.screenshot(std::string("scan-object-files-") + object);
  karveth.pressbutton("Scan object files", "Close");
  karveth.expectnowindow("Scan object files");
}

}  // namespace

TEST_CASE("Ctrl+O scans an object file against the stripped program, names its code, and keeps the list") {
  for (const char* object : {"scanme-win32.obj", "scanme-obj.obj"}) {
    CAPTURE(object);
    Setup setup;
    setup.files = {std::string("debuggees\\") + object};
    Program karveth = Debugger("objects.exe", std::move(setup));
    Waitcpu(karveth, "CPU - main thread, module objects");
    Scanobject(karveth, object);
    Expectlog(karveth, {"Scanning object file", "  Found 1 matching segment"});
    // The call names the function; the function's first command has the comment, and its call names the callee.
    const auto [call, function] = Callandcallee(karveth);
    CHECK_MESSAGE(call.find("_Scaled") != std::string::npos, call);
    const bool omf = std::string_view(object).ends_with("-obj.obj");
    CHECK_MESSAGE(function.find(omf ? "Object module 'scanme.asm'" : "Source file scanme.asm") != std::string::npos,
                  function);
    // The OMF object's call takes its frame from its segment; only a self-relative fixup whose frame is its target
    // names a callee.
    if (!omf) CHECK_MESSAGE(function.find("_Callee") != std::string::npos, function);
    karveth.screenshot(std::string("named-code-") + object);
    const std::string settings = karveth.readfile("karveth.ini");
    CHECK(settings.find("[Object files]") != std::string::npos);
    CHECK(settings.find(std::string("Obj[0]=1,")) != std::string::npos);
  }
}

TEST_CASE("Code linked in twice is not named: the scan logs the places where it could be") {
  Setup setup;
  setup.files = {"debuggees\\scanme-win32.obj"};
  Program karveth = Debugger("twice.exe", std::move(setup));
  Waitcpu(karveth, "CPU - main thread, module twice");
  Scanobject(karveth, "scanme-win32.obj");
  const std::string log = Expectlog(karveth, {"Possible locations of module 'scanme.asm':", "  No matches"});
  // The header and both places, each on a line of its own.
  const size_t header = log.find("Possible locations of");
  const std::string places = log.substr(header, log.find("No matches", header) - header);
  CHECK_MESSAGE(Countinlog(karveth, "Possible locations of", 1) == 1, log);
  std::istringstream lines(places);
  std::string line;
  int addresses = 0;
  while (std::getline(lines, line))
    addresses += line.find("Possible") == std::string::npos && line.find("00401") != std::string::npos;
  CHECK_MESSAGE(addresses == 2, places);
  const auto [call, function] = Callandcallee(karveth);
  CHECK_MESSAGE(call.find("_Scaled") == std::string::npos, call);
  CHECK_MESSAGE(function.find("Source file") == std::string::npos, function);
}

TEST_CASE("An import library resolves the ordinal that a program imports, and is read again at every start") {
  Setup setup;
  setup.files = {"debuggees\\ord.lib", "debuggees\\ord.dll"};
  Program karveth = Debugger("ordinals.exe", std::move(setup));
  Waitcpu(karveth, "CPU - main thread, module ordinals");
  karveth.pickmenu({"Debug", "Select import libraries"});
  const HWND dialog = karveth.waitwindow("Select import libraries");
  // The open dialog has the list's title too; its file name box has the focus.
  karveth.pressbutton("Select import libraries", "Add");
  // The open dialog has the list's title: wait for it to be shown before typing, and for it to be gone before the
  // list's buttons are pressed, so that neither keys nor clicks reach the wrong one.
  REQUIRE(Eventually([] { return Windowstitled("Select import libraries") == 2; }));
  karveth.type("ord.lib");
  karveth.press("Enter");
  REQUIRE(Eventually([] { return Windowstitled("Select import libraries") == 1; }));
  karveth.pressbutton("Select import libraries", "Process");
  Raise(dialog);
  karveth.screenshot("select-import-libraries");
  karveth.pressbutton("Select import libraries", "Close");
  karveth.expectnowindow("Select import libraries");
  Expectlog(karveth, {"Scanning import library", "  Resolved 1 ordinal"});
  karveth.press("Ctrl+F2");
  karveth.pressbutton("Process still active", "Yes");
  Waitcpu(karveth, "CPU - main thread, module ordinals");
  // At the restart the listed library is read again without a window.
  CHECK(Countinlog(karveth, "Scanning import library", 2) >= 2);
  // The entry calls the import, which the library names.
  karveth.press("Alt+C");
  Disassembler(karveth);
  Followexpression(karveth, "Enter expression to follow", "401000");
  const std::string call = Copyselection(karveth);
  CHECK_MESSAGE(call.find("#5__Foo") != std::string::npos, call);
  karveth.screenshot("ordinal-named");
  CHECK(karveth.readfile("karveth.ini").find("Implib[0]=") != std::string::npos);
}
