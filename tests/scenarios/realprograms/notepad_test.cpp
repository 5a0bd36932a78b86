// Wine's own notepad, a program that nobody here wrote, debugged as a new user would: a breakpoint on its calls of
// CreateFileW, a file opened through its File > Open dialog, and what Karveth shows while notepad stands in the call.
#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "scenario.h"

namespace {

constexpr const char* kNotepad = "C:\\windows\\notepad.exe";
constexpr const char* kTextfile = "letter.txt";
constexpr const char* kLetter = "Dear reader,\r\nthis file was opened under the debugger.\r\n";
// Seconds that notepad may take for a step: it loads more DLLs while it opens its window and its dialog.
constexpr int kSlowpatience = 90;
constexpr const char* kBreakpoint = "Breakpoint at notepad.";

// Waits until notepad stands paused at its entry. It loads some thirty system DLLs first, which takes a while in a
// busy guest.
void Waitentry(Program& karveth) {
  constexpr int kTries = 9;  // of 20 s each
  HWND cpu = nullptr;
  for (int tries = 0; tries < kTries && !cpu; ++tries)
    cpu = Waitchild(karveth.window(), "CPU - main thread, module notepad");
  REQUIRE_MESSAGE(cpu, "notepad did not pause at its entry");
  Expectlog(karveth, {"Main program"});  // its debugging information names WinMain, where the first pause is
}

// Waits for notepad's COUNT-th stop at a breakpoint, which may come after it has loaded a dozen DLLs more.
void Waitbreakpoint(Program& karveth, int count) {
  constexpr int kTries = 3;  // of 30 s each
  int seen = 0;
  for (int tries = 0; tries < kTries && seen < count; ++tries) seen = Countinlog(karveth, kBreakpoint, count);
  REQUIRE_MESSAGE(seen == count, "notepad stopped " << seen << " times at a breakpoint, not " << count);
}

// The stack pane's top row, the first argument of the call where notepad stands, as the pane copies it.
std::string Stacktop(Program& karveth) {
  constexpr int kTries = 5;
  constexpr int kWait = 2000;  // milliseconds for each try
  std::string copied;
  for (int tries = 0; tries < kTries; ++tries) {
    Activatechild(karveth, Waitchild(karveth.window(), "CPU - main thread"));
    karveth.click({60, 6}, Button::left, false, Childofclass(karveth.window(), "ACPUSTACK"));
    karveth.press("Ctrl+C");
    for (int waited = 0; waited < kWait; waited += 100, Sleep(100)) {
      copied = karveth.clipboard();
      if (copied.find("FileName = ") != std::string::npos) return copied;
    }
  }
  FAIL_CHECK("the stack pane copies no argument FileName but " << copied);
  return copied;
}

// The text in notepad's edit box, once it holds TEXT.
std::string Waitnotepadtext(HWND notepad, std::string_view text) {
  const HWND edit = FindWindowExA(notepad, nullptr, "Edit", nullptr);
  REQUIRE_MESSAGE(edit, "notepad has no edit box");
  // GetWindowText gives another process's control its caption only, so the box is asked itself.
  constexpr UINT kAnswertime = 2000;  // milliseconds
  char shown[1024] = {};
  DWORD_PTR length = 0;
  for (int i = 0; i < kSlowpatience * 20; ++i, Sleep(50)) {
    SendMessageTimeoutA(edit, WM_GETTEXT, sizeof shown, reinterpret_cast<LPARAM>(shown), SMTO_ABORTIFHUNG, kAnswertime,
                        &length);
    if (std::string_view(shown).find(text) != std::string_view::npos) break;
  }
  return shown;
}

// A shown window of notepad whose title begins with TITLE. Notepad is a process of Karveth's making but no member
// of the scenario's job under Wine, so its windows are found as any other program's.
HWND Waitnotepad(std::string_view title) {
  HWND found = nullptr;
  for (int i = 0; i < kSlowpatience * 20 && !found; ++i, Sleep(50)) {
    found = FindWindowA(nullptr, std::string(title).c_str());
    if (found && !IsWindowVisible(found)) found = nullptr;
  }
  REQUIRE_MESSAGE(found, "notepad shows no window " << title);
  return found;
}

// Keys for notepad, once its window WINDOW is the active one.
void Pressinto(HWND window, std::string_view keys) {
  SetForegroundWindow(window);
  REQUIRE_MESSAGE(Eventually([&] { return GetForegroundWindow() == window; }),
                  "notepad's window does not become the active one");
  for (size_t start = 0; start < keys.size();) {
    const size_t end = std::min(keys.find(' ', start), keys.size());
    scenario::Press(*scenario::Parsekeystroke(keys.substr(start, end - start)));
    start = end + 1;
  }
}

// Gives notepad's window WINDOW a key that takes the activation from it, by a dialog that opens or a stop that
// brings Karveth to the front, and waits for that before anything else takes it: a key that reaches the window
// while it is still starting is lost, so it is given again.
void Pressaway(HWND window, std::string_view key) {
  constexpr int kTries = 3;
  constexpr int kWait = 15000;  // milliseconds for each try
  bool answered = false;
  for (int tries = 0; tries < kTries && !answered; ++tries) {
    Pressinto(window, key);
    for (int waited = 0; waited < kWait && !answered; waited += 50, Sleep(50))
      answered = GetForegroundWindow() != window || !IsWindow(window);
  }
  REQUIRE_MESSAGE(answered, "notepad does not answer " << key);
}

}  // namespace

TEST_CASE("Wine's notepad stops in CreateFileW for the file opened in its File > Open dialog") {
  Setup setup;
  setup.arguments = {kNotepad};
  setup.texts = {{kTextfile, kLetter}};
  Program karveth = Debugger({}, std::move(setup));
  karveth.patience(kSlowpatience);
  Waitentry(karveth);
  karveth.screenshot("entry");

  // The import among the names, typed to, and a breakpoint on every call of it in notepad's own code.
  Activatechild(karveth, Waitchild(karveth.window(), "CPU - main thread"));
  karveth.click({60, 6}, Button::left, false, Childofclass(karveth.window(), "ACPUASM"));
  karveth.press("Ctrl+N");
  REQUIRE(Waitchild(karveth.window(), "Names in notepad"));
  karveth.type("CreateFileW");
  REQUIRE(Waitchild(karveth.window(), "Find: CREATEFILEW"));
  karveth.screenshot("names");
  karveth.press("F10");
  karveth.pickpopup({"Set breakpoint on every reference"});
  karveth.press("F9");

  // Notepad's open dialog looks at the file that is selected in it, by a call of CreateFileW of its own, and the
  // first is for the pattern that the dialog starts with.
  Pressaway(Waitnotepad("Untitled - Notepad"), "Ctrl+O");
  Waitbreakpoint(karveth, 1);
  CHECK(Stacktop(karveth).find("FileName = \"") != std::string::npos);
  karveth.screenshot("breakpoint-in-dialog");
  karveth.press("F9");

  // The dialog comes with the file name box active and its pattern selected, so typing replaces it.
  const HWND dialog = Waitnotepad("Open");
  karveth.screenshot("open-dialog");
  Pressinto(dialog, "Ctrl+Home Ctrl+Shift+End");
  scenario::Type(karveth.folder() + "\\" + kTextfile);
  Pressaway(dialog, "Enter");
  Waitbreakpoint(karveth, 2);
  const std::string argument = Stacktop(karveth);
  karveth.screenshot("breakpoint");
  CHECK_MESSAGE(argument.find(std::string("\\") + kTextfile + "\"") != std::string::npos, argument);

  karveth.pickmenu({"View", "Call stack"});
  Copytable(karveth, Waitchild(karveth.window(), "Call stack of"), "notepad.");
  karveth.screenshot("call-stack");

  karveth.pickmenu({"View", "Windows"});
  const std::string windows = Copytable(karveth, Waitchild(karveth.window(), "Windows"), "Untitled - Notepad");
  CHECK(windows.find("Edit") != std::string::npos);
  karveth.screenshot("windows");

  karveth.pickmenu({"View", "Handles"});
  Copytable(karveth, Waitchild(karveth.window(), "Handles"), "Thread");
  karveth.screenshot("handles");

  karveth.pickmenu({"View", "Executable modules"});
  const HWND modules = Waitchild(karveth.window(), "Executable modules");
  Copytable(karveth, modules, "notepad");
  karveth.press("Ctrl+PgUp F10");  // the program's row: the lowest base comes first
  karveth.pickpopup({"View all resources"});
  Copytable(karveth, Waitchild(karveth.window(), "Resources of module notepad"), "&File");
  karveth.screenshot("resources");

  // Run on: notepad reads the file and names it in its title.
  karveth.press("F9");
  const HWND opened = Waitnotepad(std::string(kTextfile) + " - Notepad");
  CHECK(Waitnotepadtext(opened, kLetter) == kLetter);
  karveth.screenshot("opened");
}
