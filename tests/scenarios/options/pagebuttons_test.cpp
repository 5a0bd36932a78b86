// The buttons of the options pages that open other windows, and the checks of the directories, worked as a user
// does: "Add last exception" after a reported exception, the folder browser, the font chooser, and the questions
// that a missing or wrong directory raises when the Appearance dialog is confirmed.
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <string_view>

#include "options/optionsdialog.h"
#include "scenario.h"

using namespace optionsdialog;

namespace {

constexpr int kExceptionspage = 3;
constexpr int kFontspage = 4;

// The control on the page whose text begins with PREFIX, or null.
HWND Pagecontrol(HWND dialog, std::string_view prefix) {
  for (HWND control = GetWindow(Tabs(dialog), GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT))
    if (Text(control).starts_with(prefix)) return control;
  return nullptr;
}

// The text of the font description on the "Fonts" page, empty while the page is being built.
std::string Description(HWND dialog) {
  HWND description = Pagecontrol(dialog, " Height");
  return description ? Text(description) : std::string();
}

// Clicks the UDD path's "Browse", the first of the page's two.
void Browseudd(Program& karveth, HWND dialog) {
  HWND browse = nullptr;
  REQUIRE(Eventually([&] { return (browse = Pagecontrol(dialog, "Browse")) != nullptr; }));
  karveth.click({10, 6}, Button::left, false, browse);
}


}  // namespace

TEST_CASE("Options, exceptions: Add last exception waits for an exception and then offers its code") {
  Setup setup;
  setup.arguments = {"write"};
  setup.texts = {{"karveth.ini", Settings(kExceptionspage, 1)}};
  Program karveth = Debugger("faults.exe", std::move(setup));
  Expectlog(karveth, {"Program entry point"});
  karveth.press("Alt+O");
  HWND dialog = karveth.waitwindow("Debugging options");
  HWND addlast = nullptr;
  CHECK(Eventually([&] { return (addlast = Pagecontrol(dialog, "Add last exception")) != nullptr; }));
  CHECK(!IsWindowEnabled(addlast));  // nothing reported yet
  karveth.press("Esc");
  karveth.expectnowindow("Debugging options");

  karveth.press("F9");
  Expectlog(karveth, {"Access violation when writing to [00000000]"});
  karveth.press("Alt+O");
  dialog = karveth.waitwindow("Debugging options");
  CHECK(Eventually([&] { return (addlast = Pagecontrol(dialog, "Add last exception")) && IsWindowEnabled(addlast); }));
  karveth.pressbutton("Debugging options", "Add last exception");
  HWND range = karveth.waitwindow("Custom exception or range");
  CHECK(Text(GetDlgItem(range, 5001)).starts_with("C0000005"));
  CHECK(Text(GetDlgItem(range, 5002)).starts_with("C0000005"));
  karveth.screenshot("add-last-exception");
  karveth.pressbutton("Custom exception or range", "OK");
  karveth.expectnowindow("Custom exception or range");
  CHECK(Eventually([&] { return Listcount(dialog) == 1; }));
  karveth.screenshot("last-exception-added");
  karveth.pressbutton("Debugging options", "OK");
  karveth.expectnowindow("Debugging options");
  karveth.press("Alt+X");
  karveth.expectexit(0);
  CHECK(karveth.readfile("karveth.ini").find("Custom[0]=C0000005,C0000005") != std::string::npos);
}

TEST_CASE("Options, directories: Browse picks a folder and Cancel in the browser keeps the path") {
  Program karveth = Debugger({}, {.texts = {{"karveth.ini", Settings(kDirectoriespage)}}});
  const std::string chosen = karveth.folder() + "\\chosen";
  REQUIRE(CreateDirectoryA(chosen.c_str(), nullptr));
  HWND dialog = Openappearance(karveth);
  karveth.filldialog("Appearance", {{"UDD path", chosen}});
  Browseudd(karveth, dialog);
  karveth.expectdialogtext("Browse for Folder", "Select path where .udd files will be stored");
  karveth.screenshot("browse-folder");  // the chosen folder is preselected
  karveth.pressbutton("Browse for Folder", "Cancel");
  karveth.expectnowindow("Browse for Folder");
  CHECK(Eventually([&] { return Text(Pathedit(dialog, 0)) == chosen; }));

  karveth.filldialog("Appearance", {{"UDD path", chosen + "\\"}});
  Browseudd(karveth, dialog);
  karveth.waitwindow("Browse for Folder");
  karveth.pressbutton("Browse for Folder", "OK");
  karveth.expectnowindow("Browse for Folder");
  std::string shown;
  CHECK_MESSAGE(Eventually([&] { return lstrcmpiA((shown = Text(Pathedit(dialog, 0))).c_str(), chosen.c_str()) == 0; }),
                shown);
  karveth.screenshot("browse-chosen");
  karveth.pressbutton("Appearance", "OK");
  karveth.expectnowindow("Appearance");
}

TEST_CASE("Options, directories: OK creates a missing UDD directory, offers the folder of a file, and refuses a "
          "missing plug-in directory") {
  Program karveth = Debugger({}, {.texts = {{"karveth.ini", Settings(kDirectoriespage)}}});
  const std::string missing = karveth.folder() + "\\udd";
  HWND dialog = Openappearance(karveth);
  const std::string pluginpath = Text(Pathedit(dialog, 1));

  karveth.filldialog("Appearance", {{"UDD path", missing}});
  karveth.pressbutton("Appearance", "OK");
  karveth.waitwindow("Directory absent");
  karveth.screenshot("udd-absent");
  karveth.pressbutton("Directory absent", "No");  // the old path comes back and the dialog stays
  karveth.expectnowindow("Directory absent");
  CHECK(!Isdirectory(missing));
  CHECK(Eventually([&] { return Text(Pathedit(dialog, 0)) != missing; }));
  karveth.filldialog("Appearance", {{"UDD path", missing}});
  karveth.pressbutton("Appearance", "OK");
  karveth.pressbutton("Directory absent", "Yes");
  karveth.expectnowindow("Appearance");
  CHECK(Isdirectory(missing));

  dialog = Openappearance(karveth);
  karveth.filldialog("Appearance", {{"UDD path", karveth.folder() + "\\karveth.ini"}});
  karveth.pressbutton("Appearance", "OK");
  karveth.waitwindow("Not a directory");
  karveth.screenshot("udd-not-directory");
  karveth.pressbutton("Not a directory", "Yes");
  karveth.expectnowindow("Appearance");

  dialog = Openappearance(karveth);
  CHECK(lstrcmpiA(Text(Pathedit(dialog, 0)).c_str(), karveth.folder().c_str()) == 0);
  karveth.filldialog("Appearance", {{"Plugin path", karveth.folder() + "\\noplugins"}});
  karveth.pressbutton("Appearance", "OK");
  karveth.waitwindow("Directory absent");
  karveth.screenshot("plugin-absent");
  karveth.press("Enter");
  karveth.expectnowindow("Directory absent");
  CHECK(Eventually([&] { return Text(Pathedit(dialog, 1)) == pluginpath; }));  // put back, the dialog still open
  karveth.pressbutton("Appearance", "OK");
  karveth.expectnowindow("Appearance");
}

TEST_CASE("Options, fonts: Change takes a font from the font chooser at once, and Cancel restores the old one") {
  Program karveth = Debugger("counter.exe", {.texts = {{"karveth.ini", Settings(kFontspage)}}});
  MoveWindow(karveth.window(), 0, 0, 1024, 740, TRUE);
  REQUIRE(Waitchild(karveth.window(), "CPU - "));
  HWND dialog = Openappearance(karveth);
  SetWindowPos(dialog, nullptr, 640, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  std::string before;
  CHECK(Eventually([&] { return !(before = Description(dialog)).empty(); }));
  karveth.pressbutton("Appearance", "Change");
  karveth.waitwindow("Font");
  karveth.filldialog("Font", {{"Size", "20"}});
  karveth.screenshot("font-chooser");
  karveth.pressbutton("Font", "OK");
  karveth.expectnowindow("Font");
  CHECK(Eventually([&] { return !Description(dialog).empty() && Description(dialog) != before; }));
  karveth.screenshot("font-changed");  // the CPU window behind shows the larger font
  karveth.pressbutton("Appearance", "Rename");
  karveth.waitwindow("Rename font");
  karveth.press("End Shift+Home");
  karveth.type("Large");
  karveth.press("Enter");
  karveth.expectnowindow("Rename font");
  karveth.expectdialogtext("Appearance", "Large");
  karveth.press("Esc");  // the dialog has the keyboard again after the chooser and the rename
  karveth.expectnowindow("Appearance");
  dialog = Openappearance(karveth);
  CHECK(Eventually([&] { return Description(dialog) == before; }));
  CHECK(!Pagecontrol(dialog, "Large"));
  karveth.press("Esc");
}

TEST_CASE("Options, schemes: Cancel drops a height adjustment; a height and a colour confirmed with OK stay after a "
          "restart") {
  Program karveth = Debugger("counter.exe", {.texts = {{"karveth.ini", Settings(kFontspage)}}});
  REQUIRE(Waitchild(karveth.window(), "CPU - "));
  HWND dialog = Openappearance(karveth);
  std::string before, taller;
  CHECK(Eventually([&] { return !(before = Description(dialog)).empty(); }));
  karveth.filldialog("Appearance", {{"Height adjust", " +3 pixels"}});
  CHECK(Eventually([&] { return !(taller = Description(dialog)).empty() && taller != before; }));
  karveth.press("Esc");
  karveth.expectnowindow("Appearance");
  dialog = Openappearance(karveth);
  karveth.expectdialogtext("Appearance", before);
  karveth.filldialog("Appearance", {{"Height adjust", " +3 pixels"}});
  karveth.expectdialogtext("Appearance", taller);
  karveth.press("Ctrl+Tab");  // to "Colours"
  karveth.filldialog("Appearance", {{"Normal background", "on"}});
  HWND grid = nullptr;
  REQUIRE(Eventually([&] { return (grid = FindWindowExA(Tabs(dialog), nullptr, "ACOLORSEL", nullptr)) != nullptr; }));
  RECT cells;
  GetClientRect(grid, &cells);
  karveth.click({cells.right / 8, cells.bottom / 10}, Button::left, false, grid);  // black
  CHECK(Eventually([&] { return Registerbackground(karveth) == RGB(0, 0, 0); }));
  karveth.pressbutton("Appearance", "OK");
  karveth.expectnowindow("Appearance");
  karveth.press("Alt+X");
  karveth.expectexit(0);
  karveth.restart();
  REQUIRE(Waitchild(karveth.window(), "CPU - "));
  Openappearance(karveth);
  karveth.press("Ctrl+Shift+Tab");  // back to "Fonts"
  karveth.expectdialogtext("Appearance", " +3 pixels");
  karveth.expectdialogtext("Appearance", taller);
  karveth.screenshot("height-kept");
  karveth.press("Esc");
  karveth.expectnowindow("Appearance");
  CHECK(Eventually([&] { return Registerbackground(karveth) == RGB(0, 0, 0); }));
  karveth.screenshot("colour-kept");
}
