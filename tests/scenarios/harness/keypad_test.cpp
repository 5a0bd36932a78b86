// The driver itself, on the keypad (tests/debuggees/keypad): keys with their modifiers, menus, dialogs, the
// clipboard and files, and a wrong expectation that must fail with its screen and record kept.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "driver/kit.h"
#include "scenario.h"

namespace {

Program Keypad() {
  Setup setup;
  setup.window = "Keypad";
  return Program("keypad.exe", std::move(setup));
}

}  // namespace

TEST_CASE("Keys reach the program with the modifiers that GetKeyState reports") {
  Program keypad = Keypad();
  keypad.type("Hi there");
  struct Case {
    const char* keys;
    const char* title;
  };
  // The title is awaited after each key, so one key is known to be handled before the next is
  // sent.
  for (const Case& key : {Case{"Ctrl+Shift+F5", "Keypad - Ctrl+Shift+F5"}, Case{"F2", "Keypad - F2"},
                          Case{"Ctrl+Alt+End", "Keypad - Ctrl+Alt+End"}, Case{"Shift+F12", "Keypad - Shift+F12"}}) {
    keypad.press(key.keys);
    keypad.expecttitle(key.title);
  }
  keypad.press("Ctrl+S");
  keypad.expectfile("keypad.txt", "Hi there");
  // The match covers the order as well: a key with a modifier or a function key leaves a line, the
  // typed "Hi there" leaves none, and Ctrl+S leaves two, the key and then the save.
  keypad.expectfile("keypad.log", "key Ctrl+Shift+F5\nkey F2\nkey Ctrl+Alt+End\nkey Shift+F12\nkey Ctrl+S\nsave\n");
}

TEST_CASE("Menus, dialogs and the clipboard are worked by their texts") {
  Program keypad = Keypad();
  keypad.pickmenu({"File", "Rename..."});
  keypad.filldialog("Rename", {{"Name", "Widget"}, {"Upper case", "on"}});
  keypad.screenshot("filled");
  keypad.pressbutton("Rename", "OK");
  keypad.screenshot("pressed");
  keypad.expecttitle("WIDGET - renamed");

  keypad.type("copied text");
  keypad.click({60, 60}, Button::right);
  keypad.pickpopup({"Copy to clipboard"});
  keypad.expectclipboard("copied text");

  keypad.pickmenu({"Edit", "Clear"});
  keypad.pickmenu({"File", "Save"});
  // Commands picked from menus leave no key line, so only the four actions stand here.
  keypad.expectfile("keypad.log", "rename WIDGET\ncopy\nclear\nsave\n");
  CHECK(keypad.readfile("keypad.txt").empty());
  keypad.pickmenu({"File", "Exit"});
  keypad.expectexit(0);
}

TEST_SUITE("deliberately wrong") {
  TEST_CASE("A title that the keypad never shows") {
    Program keypad = Keypad();
    keypad.press("Ctrl+S");
    keypad.patience(2);
    // Ctrl+S has left the title at "Keypad - Ctrl+S", so this can never be met.
    keypad.expecttitle("Keypad - Ctrl+Q");
  }
}

TEST_CASE("A wrong expectation fails its scenario, which keeps its screen, record and folder") {
  namespace fs = std::filesystem;
  const fs::path keep = fs::path(scenario::Kitpath("runs")) / "selfcheck";
  std::error_code ignored;
  fs::remove_all(keep, ignored);
  fs::create_directories(keep);

  // The handle must be inheritable, and CreateProcessA must be told to inherit, or the child could
  // not write to the file.
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  const std::string outputpath = (keep / "output.txt").string();
  HANDLE output =
      CreateFileA(outputpath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr);
  REQUIRE(output != INVALID_HANDLE_VALUE);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = startup.hStdError = output;
  PROCESS_INFORMATION child = {};
  std::string commandline = "\"" + scenario::Kitpath("scenarios.exe") + "\" --wrong --no-colors";
  // The child gets a copy of this process's environment, so the variable is set before the start
  // and removed right after it, which keeps it from whatever runs later.
  SetEnvironmentVariableA("KARVETH_KEEP", keep.string().c_str());
  const bool started =
      CreateProcessA(nullptr, commandline.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child);
  SetEnvironmentVariableA("KARVETH_KEEP", nullptr);
  CloseHandle(output);
  REQUIRE(started);
  REQUIRE(WaitForSingleObject(child.hProcess, 120000) == WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(child.hProcess, &code);
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);

  std::ostringstream text;
  text << std::ifstream(outputpath).rdbuf();
  INFO("its output: " << text.str());
  CHECK(code != 0);
  CHECK(text.str().find("| 0 passed | 1 failed |") != std::string::npos);
  CHECK(text.str().find("the title is \"Keypad - Ctrl+S\", not \"Keypad - Ctrl+Q\"") != std::string::npos);

  // The folder is named after the failed scenario, with hyphens for the spaces.
  const fs::path kept = keep / "failed" / "A-title-that-the-keypad-never-shows";
  CHECK(fs::file_size(kept / "screen.bmp", ignored) > 1000000);  // the whole screen, 1280 x 900 at 24 bits
  std::ostringstream actions;
  actions << std::ifstream(kept / "actions.log").rdbuf();
  CHECK(actions.str().find("press Ctrl+S") != std::string::npos);
  CHECK(actions.str().find("FAILED: the title is \"Keypad - Ctrl+S\"") != std::string::npos);
  std::ostringstream log;
  log << std::ifstream(kept / "folder" / "keypad.log").rdbuf();
  CHECK(log.str() == "key Ctrl+S\nsave\n");
  fs::remove_all(keep, ignored);
}
