// The frame, its status, the log and the plug-ins, as a user meets them at start, while working and at exit.
#include <windows.h>

#include <string>

#include "scenario.h"

namespace {

// Copies the whole log through its context menu, which F10 opens once a message is selected.
std::string Copylogbykeys(Program& karveth) {
  karveth.press("Alt+L");
  HWND log = Waitchild(karveth.window(), "Log data");
  REQUIRE(log != nullptr);
  SetForegroundWindow(karveth.window());
  karveth.press("Home F10");
  karveth.pickpopup({"Copy to clipboard", "Whole table"});
  return karveth.clipboard();
}

}  // namespace

TEST_CASE("Frame: Without settings the frame opens at 640 x 480, ready, and Alt+X saves its place and windows") {
  Program karveth = Debugger();
  karveth.expecttitle("Karveth");
  RECT place;
  GetWindowRect(karveth.window(), &place);
  CHECK(place.right - place.left == 640);
  CHECK(place.bottom - place.top == 480);
  karveth.expectmenustate({"Debug", "Run"}, "grayed");
  karveth.expectmenustate({"Debug", "Close"}, "grayed");
  karveth.press("Alt+F5");
  karveth.expectmenustate({"Window", "Always on top"}, "enabled,checked");
  karveth.screenshot("ready");

  const std::string log = Copylogbykeys(karveth);
  CHECK(log.find("Karveth v1.10") != std::string::npos);
  karveth.screenshot("log");
  karveth.press("F5");
  karveth.expecttitle("Karveth - [Log data]");
  karveth.press("F5");
  karveth.expecttitle("Karveth");
  karveth.press("Alt+M");
  CHECK(Waitchild(karveth.window(), "Memory map") != nullptr);

  karveth.press("Alt+X");
  karveth.expectexit(0);
  const std::string settings = karveth.readfile("karveth.ini");
  CHECK(settings.find("Restore windows=10\r\n") != std::string::npos);
  CHECK(settings.find("Topmost window=1\r\n") != std::string::npos);
  CHECK(settings.find("KarvTest=") != std::string::npos);
}

TEST_CASE("Frame: The next start restores the frame's place, the log and the memory map; File|Exit keeps the place") {
  Setup setup;
  setup.texts = {{"karveth.ini",
                  "[Settings]\r\nCheck DLL versions=0\r\nRestore windows=10\r\n"
                  "[Placement]\r\nKarvTest=40,50,500,400,0\r\n"}};
  Program karveth = Debugger({}, setup);
  RECT place;
  GetWindowRect(karveth.window(), &place);
  CHECK(place.left == 40);
  CHECK(place.top == 50);
  CHECK(place.right - place.left == 500);
  CHECK(Waitchild(karveth.window(), "Log data") != nullptr);
  CHECK(Waitchild(karveth.window(), "Memory map") != nullptr);

  MoveWindow(karveth.window(), 10, 10, 520, 420, TRUE);
  karveth.pickmenu({"File", "Exit"});
  karveth.expectexit(0);
  CHECK(karveth.readfile("karveth.ini").find("KarvTest=40,50,500,400,0") != std::string::npos);
}

TEST_CASE("Frame: A damaged settings file gives the defaults") {
  Setup setup;
  setup.texts = {{"karveth.ini", "[Placement]\r\nKarvTest=garbage,,\r\n[Settings]\r\nShow toolbar=x\r\n\x01\x02\r\n"}};
  Program karveth = Debugger({}, setup);
  RECT place;
  GetWindowRect(karveth.window(), &place);
  CHECK(place.right - place.left == 640);
  CHECK(place.bottom - place.top == 480);
  karveth.press("Alt+X");
  karveth.expectexit(0);
}

TEST_CASE("Frame: A plug-in gets its menu, action, key, main-loop, close and destroy calls; an old one is refused") {
  Setup setup;
  setup.files = {"testplugin.dll", "oldplugin.dll"};
  Program karveth = Debugger({}, setup);
  karveth.pickmenu({"Plugins", "1 Test plugin", "Tools", "Second action"});
  karveth.press("Ctrl+Shift+Q");

  const std::string log = Copylogbykeys(karveth);
  CHECK(log.find("Plugin 'oldplugin' has invalid version (1.05)") != std::string::npos);
  CHECK(log.find("Test plugin: action 1") != std::string::npos);

  karveth.press("Alt+X");
  karveth.expectexit(0);
  karveth.expectfile("testplugin.txt", "init 110 window 0\nservices KX_PLUGIN_0000 KX_PLUGIN_0001 255 0 20 0\nmainloop\naction 0 1\nshortcut 0 1 0 1\nclose\ndestroy\n");
}

TEST_CASE("Frame: A toolbar button acts when released over it, and not when released outside") {
  Program karveth = Debugger();
  // The log button: the eighteenth row of the toolbar, after three groups of buttons and their gaps.
  const POINT logbutton{295, 10};
  karveth.drag(logbutton, {295, 200});
  // Nothing is to come, so there is nothing to wait for: a moment gives a wrong window the time to show.
  Sleep(500);
  CHECK(Findchild(karveth.window(), "Log data") == nullptr);
  karveth.click(logbutton);
  CHECK(Waitchild(karveth.window(), "Log data") != nullptr);
  karveth.screenshot("toolbar");
}

TEST_CASE("Frame: Run and pause follow the debuggee, and the log goes to a file until it is closed") {
  Setup setup;
  setup.files = {"exports.dll"};
  Program karveth = Debugger("waiter.exe", std::move(setup));
  // The program runs into its message box and waits there.
  karveth.expectmenustate({"Debug", "Run"}, "grayed");
  karveth.expectmenustate({"Debug", "Pause"}, "enabled");
  karveth.screenshot("running");
  karveth.press("F12");
  karveth.expectmenustate({"Debug", "Run"}, "enabled");
  karveth.expectmenustate({"Debug", "Pause"}, "grayed");
  karveth.screenshot("paused");

  karveth.press("Alt+L");
  HWND log = Waitchild(karveth.window(), "Log data");
  REQUIRE(log != nullptr);
  karveth.openpopup({40, 24}, log);
  karveth.pickpopup({"Log to file"});
  karveth.waitwindow("Select log file");
  karveth.filldialog("Select log file", {{"File name", "session.txt"}});
  karveth.pressbutton("Select log file", "Open");
  // After the file dialog Wine may activate the frame late and close a menu opened by the mouse: the keyboard opens
  // it in the log, which Alt+L brings to the front with the focus.
  karveth.press("Alt+L F10");
  karveth.pickpopup({"Close log file"});
  const std::string file = karveth.readfile("session.txt");
  const size_t closed = file.rfind("Log file closed");
  CHECK(closed != std::string::npos);
  CHECK(file.find_first_not_of("\r\n", closed + std::string_view("Log file closed").size()) == std::string::npos);
}
