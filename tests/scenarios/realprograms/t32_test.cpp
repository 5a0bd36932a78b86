// t32.exe, a console launcher built by another compiler, worked as a person works a program without its source: its
// analysis, a text it prints and the code that prints it, a label, a comment and a patched jump, a patched copy of
// the program that behaves differently, and all of it found again in the next session.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "scenario.h"

namespace {

// What the launcher says when nothing is appended to it, and what the patched copy says instead.
constexpr char kNoarchive[] = "Unable to find an appended archive.";
constexpr char kNoexecutable[] = "Failed to open executable";

// The launcher's check: a call with the condition and the message, and the jump that skips the fatal exit.
constexpr char kMessagepush[] = "00401207";
constexpr char kCheckjump[] = "00401081";
constexpr size_t kCheckjumpinfile = 0x481;  // where its code section starts in the file, 0x400, plus 0x81
constexpr char kLabel[] = "Check";          // short enough for the column of the labels window
constexpr char kComment[] = "No archive appended";

// Seconds that the analysis of a program of some 50 kB of code may take in a loaded guest.
constexpr int kAnalysis = 90;

// Waits until the program opened in Karveth is analysed, as it is once it has started, and brings the CPU window
// in front of the log.
void Awaitanalysis(Program& karveth, std::string_view shortname) {
  karveth.patience(kAnalysis);
  const std::string analysing = "Analysing " + std::string(shortname);
  Expectlog(karveth, {analysing, "heuristical procedure"});
  karveth.press("Alt+C");
}

}  // namespace

TEST_CASE("t32.exe: a printed text leads to its check, which is labelled, commented and patched into a new program") {
  const Output original = Runconsole("t32.exe", {.console = true});
  CHECK_MESSAGE(original.text.find(kNoarchive) != std::string::npos, original.text);

  Program karveth = Debugger("t32.exe");
  Awaitanalysis(karveth, "t32");
  HWND code = Disassembler(karveth);
  karveth.press("Ctrl+A");
  CHECK(Countinlog(karveth, "heuristical procedures", 2) == 2);
  karveth.press("Alt+C");
  karveth.screenshot("t32-analysed");

  karveth.openpopup({60, 6}, code);
  karveth.pickpopup({"Search for", "All referenced text strings"});
  REQUIRE(Waitchild(karveth.window(), "Text strings referenced in"));
  karveth.press("F10");
  karveth.pickpopup({"Search for text"});
  karveth.waitwindow("Enter text to search for");
  karveth.type("appended archive");
  karveth.filldialog("Enter text to search for", {{"Entire scope", "on"}});
  karveth.pressbutton("Enter text to search for", "OK");
  karveth.expectnowindow("Enter text to search for");
  karveth.screenshot("t32-strings");

  // Enter follows the found reference into the disassembler, onto the PUSH of the message, where the comment goes.
  karveth.press("Enter");
  karveth.type(";");
  Answer(karveth, std::string("Add comment at ") + kMessagepush, kComment);
  // Three commands on, the call of the check; Enter follows it to the check's first command.
  karveth.press("Down Down Down Enter");
  karveth.type(":");
  Answer(karveth, "Add label at 0040106A", kLabel);
  // The eighth command tests the condition: JNZ over the fatal exit. Turned round, a check that holds ends the
  // program, and the first one, that the launcher could open itself, says so.
  karveth.press("Down Down Down Down Down Down Down Space");
  Answer(karveth, std::string("Assemble at ") + kCheckjump, "JE 004010C8");
  karveth.waitwindow("Assemble at 00401083");
  karveth.press("Esc");
  karveth.expectnowindow("Assemble at");
  karveth.screenshot("t32-patched");

  karveth.openpopup({60, 6}, code);
  karveth.pickpopup({"Copy to executable", "All modifications"});
  karveth.pressbutton("Copy to executable", "Copy");
  REQUIRE(Waitchild(karveth.window(), "File "));
  karveth.screenshot("t32-file-copy");
  karveth.press("F10");
  karveth.pickpopup({"Save file"});
  karveth.filldialog("Save file as", {{"File name", "t32new.exe"}});
  karveth.pressbutton("Save file as", "Save");
  karveth.expectnowindow("Save file as");
  // The program is written once the dialog has gone; it holds JE (74) where the file held JNZ (75).
  std::string saved;
  for (int tries = 0; tries < 100 && saved.size() <= kCheckjumpinfile; ++tries, Sleep(100))
    saved = karveth.readfile("t32new.exe");
  REQUIRE(saved.size() > kCheckjumpinfile);
  CHECK(static_cast<uint8_t>(saved[kCheckjumpinfile]) == 0x74);

  const Output patched = Runconsole(karveth.folder() + "\\t32new.exe", {.console = true});
  CHECK_MESSAGE(patched.text.find(kNoexecutable) != std::string::npos, patched.text);
  CHECK(patched.text.find(kNoarchive) == std::string::npos);

  // Closing the program writes its user data.
  karveth.press("Alt+F2");
  karveth.pressbutton("Process still active", "Yes");
  Expectlog(karveth, {"Process terminated"});
  karveth.press("Alt+X");
  karveth.expectexit(0);

  karveth.restart();
  // Reading the user data back makes the start slower than Expectlog waits in a loaded guest.
  bool started = false;
  for (int tries = 0; tries < kAnalysis && !started; ++tries, Sleep(1000))
    started = Copylog(karveth).find("Program entry point") != std::string::npos;
  REQUIRE(started);
  karveth.press("Alt+C");
  code = Disassembler(karveth);
  karveth.openpopup({60, 6}, code);
  karveth.pickpopup({"Search for", "User-defined label"});
  REQUIRE(Waitchild(karveth.window(), "User-defined labels"));
  CHECK(Copyfromtable(karveth, "Whole table").find(kLabel) != std::string::npos);
  karveth.press("Alt+C");
  karveth.openpopup({60, 6}, code);
  karveth.pickpopup({"Search for", "User-defined comment"});
  REQUIRE(Waitchild(karveth.window(), "User-defined comments"));
  CHECK(Copyfromtable(karveth, "Whole table").find(kComment) != std::string::npos);
  karveth.press("Ctrl+P");
  REQUIRE(Waitchild(karveth.window(), "Patches"));
  karveth.press("Home");  // the table's menu offers its rows' items for a selected row
  const std::string patches = Copyfromtable(karveth, "Whole table");
  CHECK_MESSAGE(patches.find(kCheckjump) != std::string::npos, patches);
  CHECK_MESSAGE(patches.find("JE") != std::string::npos, patches);
  karveth.screenshot("t32-patches-restored");
}

TEST_CASE("w32.exe: a windowed program built by another compiler is analysed into procedures") {
  Program karveth = Debugger("w32.exe");
  Awaitanalysis(karveth, "w32");
  karveth.screenshot("w32-analysed");
}

TEST_CASE("counter.exe: the entry's procedure ends at the call of ExitProcess, and Tick is one of its own") {
  Program karveth = Debugger("counter.exe");
  Awaitanalysis(karveth, "counter");
  Disassembler(karveth);
  karveth.press("Ctrl+A");
  CHECK(Countinlog(karveth, "2 heuristical procedures", 2) == 2);
  karveth.press("Alt+C");
  karveth.screenshot("counter-analysed");
}

TEST_CASE("t32.exe: the analysis names the arguments that a call of the system pushes") {
  Program karveth = Debugger("t32.exe");
  Awaitanalysis(karveth, "t32");
  Disassembler(karveth);
  // MOV EDI,104; MOV ESI,buffer; PUSH EDI; PUSH ESI; PUSH 0; CALL GetModuleFileNameW.
  karveth.pressfor("Ctrl+G", "Enter expression to follow");
  Answer(karveth, "Enter expression to follow", "401AB7");
  karveth.press("Shift+Down Shift+Down Shift+Down Shift+Down Shift+Down Ctrl+C");
  karveth.expectclipboard("GetModuleFileNameW");
  const std::string lines = karveth.clipboard();
  for (const char* argument : {"Size => 104", "pFilename => ", "hModule = NULL"})
    CHECK_MESSAGE(lines.find(argument) != std::string::npos, argument << " is not in\n" << lines);
  karveth.screenshot("t32-call-arguments");
}
