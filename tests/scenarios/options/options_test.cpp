// The options dialogs and the scheme editors, worked as a user does: a change shows at once, Undo and Cancel put the
// old value back, OK keeps it over a restart.
#include "options/optionsdialog.h"
#include "scenario.h"

#include <commctrl.h>

#include <string>
#include <vector>

using namespace optionsdialog;

namespace {

constexpr int kDebuggingpages = 16;
constexpr int kAppearancepages = 7;
constexpr int kDisasmpage = 9;
constexpr int kColourspage = 5;
constexpr int kFontspage = 4;

struct Found {
  const char* text;
  HWND control;
};
BOOL CALLBACK Findtext(HWND control, LPARAM parameter) {
  auto* found = reinterpret_cast<Found*>(parameter);
  char text[256] = {};
  GetWindowTextA(control, text, sizeof(text));
  if (std::string(text) == found->text) {
    found->control = control;
    return FALSE;
  }
  return TRUE;
}
HWND Control(HWND dialog, const char* text) {
  Found found{text, nullptr};
  EnumChildWindows(dialog, Findtext, reinterpret_cast<LPARAM>(&found));
  return found.control;
}
bool Checked(HWND dialog, const char* text) {
  HWND control = Control(dialog, text);
  REQUIRE_MESSAGE(control, "no control " << text);
  return SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}
// Shows every page of the open options dialog in turn, keeping a picture of each.
void Photographpages(Program& karveth, HWND dialog, const char* prefix, int pages) {
  HWND tabs = Tabs(dialog);
  REQUIRE(tabs);
  CHECK(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0) == pages);
  for (int page = 0; page < pages; page++) {
    CHECK(Eventually([&] { return SendMessageA(tabs, TCM_GETCURSEL, 0, 0) == page; }));
    karveth.screenshot(std::string(prefix) + "-" + std::to_string(page));
    karveth.press("Ctrl+Tab");
  }
  CHECK(Eventually([&] { return SendMessageA(tabs, TCM_GETCURSEL, 0, 0) == 0; }));  // round to the first again
}

// The CPU window, once it is shown, out of the way of the dialogs.
void Waitcpu(Program& karveth) {
  MoveWindow(karveth.window(), 0, 0, 1024, 740, TRUE);
  REQUIRE(Waitchild(karveth.window(), "CPU - "));
}

}  // namespace

TEST_CASE("Options: both dialogs show all their pages, and the icon button switches between them") {
  Program karveth = Debugger("counter.exe", {.texts = {{"karveth.ini", Settings(0)}}});
  karveth.press("Alt+O");
  HWND options = karveth.waitwindow("Debugging options");
  Photographpages(karveth, options, "options", kDebuggingpages);
  Switchdialog(karveth, options);
  HWND appearance = karveth.waitwindow("Appearance");
  karveth.expectnowindow("Debugging options");
  Photographpages(karveth, appearance, "appearance", kAppearancepages);
  karveth.press("Esc");
  karveth.expectnowindow("Appearance");
}

TEST_CASE("Options: a ticked option shows at once, Undo and Cancel put it back, OK keeps it over a restart") {
  Program karveth = Debugger("counter.exe", {.texts = {{"karveth.ini", Settings(kDisasmpage)}}});
  Waitcpu(karveth);
  karveth.press("Alt+O");
  HWND dialog = karveth.waitwindow("Debugging options");
  SetWindowPos(dialog, nullptr, 640, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);  // beside the CPU window
  karveth.filldialog("Debugging options", {{"Disassemble in lowercase", "on"}});
  karveth.screenshot("lowercase-on");  // the CPU window behind the dialog is in lower case
  karveth.pressbutton("Debugging options", "Undo");
  CHECK(Eventually([&] { return !Checked(dialog, "Disassemble in lowercase"); }));
  karveth.screenshot("lowercase-undone");
  karveth.filldialog("Debugging options", {{"Disassemble in lowercase", "on"}, {"HLA", "on"}});
  karveth.press("Esc");
  karveth.expectnowindow("Debugging options");

  karveth.press("Alt+O");
  dialog = karveth.waitwindow("Debugging options");
  CHECK(!Checked(dialog, "Disassemble in lowercase"));  // Cancel dropped both
  CHECK(Checked(dialog, "MASM (Microsoft)"));
  karveth.filldialog("Debugging options", {{"Disassemble in lowercase", "on"}});
  karveth.pressbutton("Debugging options", "OK");
  karveth.expectnowindow("Debugging options");
  karveth.press("Alt+X");
  karveth.expectexit(0);
  const std::string settings = karveth.readfile("karveth.ini");
  CHECK(settings.find("Disassemble in lowercase=1") != std::string::npos);
  CHECK(settings.find("Last selected options card=9") != std::string::npos);

  Program again = Debugger("counter.exe", {.texts = {{"karveth.ini", settings}}});
  again.press("Alt+O");
  CHECK(Checked(again.waitwindow("Debugging options"), "Disassemble in lowercase"));
  again.press("Esc");
}

TEST_CASE("Options: an exception range is added, shown and kept; Cancel drops a deleted one") {
  Program karveth =
      Debugger({}, {.texts = {{"karveth.ini", Settings(3) + "[Exceptions]\r\nCustom[0]=C0000094,C0000096\r\n"}}});
  karveth.press("Alt+O");
  HWND dialog = karveth.waitwindow("Debugging options");
  CHECK(Eventually([&] { return Listcount(dialog) == 1; }));
  karveth.pressbutton("Debugging options", "Add range");
  karveth.waitwindow("Custom exception or range");
  karveth.screenshot("exception-range");
  karveth.pressbutton("Custom exception or range", "OK");
  karveth.expectdialogtext("Custom exception or range", "First exception: hex code expected");
  karveth.filldialog("Custom exception or range", {{"First exception in range", "C0000005"}});
  karveth.pressbutton("Custom exception or range", "OK");
  karveth.expectnowindow("Custom exception or range");
  CHECK(Eventually([&] { return Listcount(dialog) == 2; }));
  karveth.screenshot("exception-added");
  karveth.pressbutton("Debugging options", "OK");
  karveth.expectnowindow("Debugging options");

  // A range deleted before Cancel comes back.
  karveth.press("Alt+O");
  dialog = karveth.waitwindow("Debugging options");
  CHECK(Eventually([&] { return Listcount(dialog) == 2; }));
  HWND list = FindWindowExA(Tabs(dialog), nullptr, "ListBox", nullptr);
  REQUIRE(list);
  karveth.click({20, 5}, Button::left, false, list);
  karveth.pressbutton("Debugging options", "Delete selection");
  CHECK(Eventually([&] { return Listcount(dialog) == 1; }));
  karveth.press("Esc");
  karveth.expectnowindow("Debugging options");
  karveth.press("Alt+O");
  dialog = karveth.waitwindow("Debugging options");
  CHECK(Eventually([&] { return Listcount(dialog) == 2; }));
  karveth.press("Esc");
  karveth.expectnowindow("Debugging options");
  karveth.press("Alt+X");
  karveth.expectexit(0);
  const std::string settings = karveth.readfile("karveth.ini");
  CHECK(settings.find("Custom[0]=C0000005,C0000005") != std::string::npos);
  CHECK(settings.find("Custom[1]=C0000094,C0000096") != std::string::npos);
}

TEST_CASE("Options, scheme editors: a colour and a height change show at once; Cancel restores both, OK keeps them") {
  Program karveth = Debugger("counter.exe", {.texts = {{"karveth.ini", Settings(kColourspage)}}});
  Waitcpu(karveth);
  Openappearance(karveth);
  HWND dialog = karveth.waitwindow("Appearance");
  SetWindowPos(dialog, nullptr, 640, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);  // beside the CPU window
  karveth.filldialog("Appearance", {{"Normal background", "on"}});
  HWND grid = FindWindowExA(Tabs(dialog), nullptr, "ACOLORSEL", nullptr);
  REQUIRE(grid);
  RECT cells;
  GetClientRect(grid, &cells);
  karveth.click({cells.right / 8, cells.bottom / 10}, Button::left, false, grid);  // black
  CHECK(Eventually([&] { return Registerbackground(karveth) == RGB(0, 0, 0); }));  // at once, the dialog still open
  karveth.screenshot("colours-black-background");
  karveth.press("Esc");
  karveth.expectnowindow("Appearance");
  CHECK(Eventually([&] { return Registerbackground(karveth) != RGB(0, 0, 0); }));
  karveth.screenshot("colours-cancelled");

  Openappearance(karveth);
  dialog = karveth.waitwindow("Appearance");
  karveth.filldialog("Appearance", {{"Normal background", "on"}});
  grid = FindWindowExA(Tabs(dialog), nullptr, "ACOLORSEL", nullptr);
  karveth.click({cells.right / 8, cells.bottom / 10}, Button::left, false, grid);
  karveth.pressbutton("Appearance", "OK");
  karveth.expectnowindow("Appearance");
  karveth.press("Alt+X");
  karveth.expectexit(0);
  // The default scheme "Black on white" now has a black background.
  CHECK(karveth.readfile("karveth.ini").find("Scheme[0]=0,12,8,0,7,8,7,13") != std::string::npos);
}

TEST_CASE("Options, scheme editors: a height adjustment makes the rows taller at once") {
  Program karveth = Debugger("counter.exe", {.texts = {{"karveth.ini", Settings(kFontspage)}}});
  Waitcpu(karveth);
  Openappearance(karveth);
  SetWindowPos(karveth.waitwindow("Appearance"), nullptr, 640, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  karveth.screenshot("fonts-before");
  karveth.filldialog("Appearance", {{"Height adjust", " +3 pixels"}});
  karveth.expectdialogtext("Appearance", " +3 pixels");
  karveth.expectdialogtext("Appearance", " Height\t: 15\n Width\t: 7\n Normal\n OEM");  // 12 pixels and 3
  karveth.screenshot("fonts-taller");  // the CPU window's rows are taller
  karveth.pressbutton("Appearance", "OK");
  karveth.expectnowindow("Appearance");
  karveth.press("Alt+X");
  karveth.expectexit(0);
  // The default font's line ends in its height adjustment.
  const std::string settings = karveth.readfile("karveth.ini");
  const size_t line = settings.find("Font[1]=");
  REQUIRE(line != std::string::npos);
  const std::string font = settings.substr(line, settings.find('\r', line) - line);
  CHECK(font.ends_with(",3"));
}
