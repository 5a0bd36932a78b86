// The Appearance dialog's answers to a UDD directory that cannot be made and to a plug-in path that names a file,
// the Explorer dialog when another copy of Karveth is registered there, and the WinProc breakpoint dialog opened
// from the Windows list.
#include <windows.h>

#include <string>
#include <string_view>

#include "options/optionsdialog.h"
#include "scenario.h"

using namespace optionsdialog;

namespace {

constexpr char kExplorer[] = "Add to Windows Explorer";
constexpr char kWinproc[] = "Breakpoint on WinProc";

// The control of a shown dialog whose text, without its access-key marks, is `text`; null when there is none.
HWND Dialogcontrol(HWND dialog, std::string_view text) {
  for (HWND control = GetWindow(dialog, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
    std::string shown = Text(control);
    std::erase(shown, '&');
    if (shown == text) return control;
  }
  return nullptr;
}

bool Enabled(HWND dialog, std::string_view button) {
  HWND control = Dialogcontrol(dialog, button);
  REQUIRE_MESSAGE(control, "no control " << button);
  return IsWindowEnabled(control) != FALSE;
}

bool Checked(HWND dialog, std::string_view button) {
  HWND control = Dialogcontrol(dialog, button);
  REQUIRE_MESSAGE(control, "no control " << button);
  return SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// What the Explorer dialog reports under "Current settings".
std::string Explorerstate(HWND dialog) { return Text(FindWindowExA(dialog, nullptr, "Edit", nullptr)); }

HWND Openexplorer(Program& karveth) {
  karveth.pickmenu({"Options", "Add to Explorer"});
  return karveth.waitwindow(kExplorer);
}

}  // namespace

TEST_CASE("Options, directories: a UDD directory that cannot be made, and a plug-in path that names a file") {
  Program karveth = Debugger({}, {.texts = {{"karveth.ini", Settings(kDirectoriespage)}}});
  const std::string unmakeable = karveth.folder() + "\\absent\\udd";  // its parent does not exist either
  HWND dialog = Openappearance(karveth);
  karveth.filldialog("Appearance", {{"UDD path", unmakeable}});
  karveth.pressbutton("Appearance", "OK");
  karveth.pressbutton("Directory absent", "Yes");
  karveth.expectdialogtext("Unable to create directory",
                           "Unable to create directory '" + unmakeable + "'. Please specify different name.");
  karveth.screenshot("udd-unmakeable");
  karveth.pressbutton("Unable to create directory", "OK");
  karveth.expectnowindow("Unable to create directory");
  CHECK(IsWindowVisible(dialog));  // the dialog stays open for another name
  CHECK(!Isdirectory(karveth.folder() + "\\absent"));

  const std::string file = karveth.folder() + "\\karveth.ini";
  karveth.filldialog("Appearance", {{"UDD path", karveth.folder()}, {"Plugin path", file}});
  karveth.pressbutton("Appearance", "OK");
  karveth.expectdialogtext("Not a directory", "Plugin path '" + file +
                                                  "' is not a directory. Do you want to use directory '" +
                                                  karveth.folder() + "' instead?");
  karveth.screenshot("plugin-not-directory");
  karveth.pressbutton("Not a directory", "No");
  karveth.expectnowindow("Not a directory");
  CHECK(IsWindowVisible(dialog));
  CHECK(Eventually([&] { return Text(Pathedit(dialog, 1)) == file; }));  // the page is built anew
  karveth.pressbutton("Appearance", "OK");
  karveth.pressbutton("Not a directory", "Yes");
  karveth.expectnowindow("Appearance");
  dialog = Openappearance(karveth);
  CHECK(lstrcmpiA(Text(Pathedit(dialog, 1)).c_str(), karveth.folder().c_str()) == 0);
  karveth.pressbutton("Appearance", "Cancel");
  karveth.expectnowindow("Appearance");
}

TEST_CASE("Add to Explorer: a copy elsewhere that registered itself shows as another copy, and Add takes over") {
  std::string elsewhere;
  {
    Program other = Debugger();
    elsewhere = other.folder();
    HWND dialog = Openexplorer(other);
    other.pressbutton(kExplorer, "Add Karveth to menu in Windows Explorer");
    CHECK(Eventually([&] { return Explorerstate(dialog).starts_with(" - Karveth is in Explorer's menu"); }));
    other.pressbutton(kExplorer, "Done");
    other.expectnowindow(kExplorer);
    other.press("Alt+X");
    other.expectexit(0);
  }
  Program karveth = Debugger();
  HWND dialog = Openexplorer(karveth);
  std::string state;
  CHECK(Eventually([&] { return (state = Explorerstate(dialog)).starts_with(" - Another copy of Karveth is active:"); }));
  CHECK_MESSAGE(state.find(elsewhere + "\\karveth.exe\" \"%1\"") != std::string::npos, state);
  CHECK(Enabled(dialog, "Add Karveth to menu in Windows Explorer"));
  CHECK(Enabled(dialog, "Remove Karveth from menu in Explorer"));
  karveth.screenshot("another-copy");
  karveth.pressbutton(kExplorer, "Add Karveth to menu in Windows Explorer");
  CHECK(Eventually([&] { return Explorerstate(dialog).starts_with(" - Karveth is in Explorer's menu"); }));
  CHECK(!Enabled(dialog, "Add Karveth to menu in Windows Explorer"));
  karveth.pressbutton(kExplorer, "Remove Karveth from menu in Explorer");
  CHECK(Eventually([&] { return Explorerstate(dialog) == " - Karveth is not in Explorer's menu"; }));
  CHECK(!Enabled(dialog, "Remove Karveth from menu in Explorer"));
  karveth.pressbutton(kExplorer, "Done");
  karveth.expectnowindow(kExplorer);
}

TEST_CASE("WinProc breakpoint: set from the Windows list for one window and the keyboard, and shown so again") {
  Program karveth = Debugger("keypad.exe", {.texts = {{"karveth.ini", "[Settings]\r\nWarn when terminating process=0\r\n"
                                                                        "Allow injection to get WinProc=1\r\n"}}});
  karveth.expectmenustate({"Debug", "Run"}, "enabled");  // paused at the start
  karveth.press("F9");
  // The debuggee is no process of Karveth's own, so its window is found as any other program's.
  REQUIRE(Eventually([] { return FindWindowA("Keypad", nullptr) != nullptr; }));
  karveth.press("F12");  // the window procedure is read from a paused program
  karveth.expectmenustate({"Debug", "Run"}, "enabled");
  karveth.pickmenu({"View", "Windows"});
  // Under Wine the first window procedure read in the program loads a library there; the injected code reports
  // that event and reads nothing, so the list is read once more.
  if (Eventually([] { return FindWindowA(nullptr, "Error") != nullptr; })) {
    karveth.pressbutton("Error", "OK");
    karveth.expectnowindow("Error");
  }
  const HWND windows = Waitchild(karveth.window(), "Windows");
  REQUIRE(windows);
  karveth.openpopup({60, 24}, windows);
  karveth.pickpopup({"Actualize"});
  // The program's only top-level window heads the list.
  karveth.click({60, 24}, Button::left, false, windows);
  karveth.press("Home F10");
  karveth.pickpopup({"Message breakpoint on WinProc"});
  HWND dialog = karveth.waitwindow(kWinproc);
  CHECK(Enabled(dialog, "Break on this window only"));
  CHECK(Enabled(dialog, "Break on windows with the same title"));
  karveth.screenshot("winproc-dialog");
  HWND messages = FindWindowExA(dialog, nullptr, "ComboBox", nullptr);
  REQUIRE(messages);
  const LRESULT keyboard = SendMessageA(messages, CB_FINDSTRING, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(" Keyboard"));
  REQUIRE(keyboard != CB_ERR);
  SendMessageA(messages, CB_SETCURSEL, keyboard, 0);
  karveth.filldialog(kWinproc, {{"Break on this window only", "on"}});
  karveth.pressbutton(kWinproc, "OK");
  karveth.expectnowindow(kWinproc);

  // Reopened, the dialog shows the breakpoint as it was set.
  karveth.click({60, 24}, Button::left, false, windows);
  karveth.press("Home F10");
  karveth.pickpopup({"Message breakpoint on WinProc"});
  dialog = karveth.waitwindow(kWinproc);
  CHECK(Checked(dialog, "Break on this window only"));
  messages = FindWindowExA(dialog, nullptr, "ComboBox", nullptr);
  CHECK(Text(messages).starts_with(" Keyboard"));
  karveth.pressbutton(kWinproc, "OK");
  karveth.expectnowindow(kWinproc);
  karveth.screenshot("winproc-reopened");
}
