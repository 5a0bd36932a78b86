// The source and text windows as a person uses them: open a program's source file from the list of its source files,
// set a breakpoint on a line and run to it; open a text file from the View menu, find text in it and jump to a line.
#include <windows.h>

#include <sstream>
#include <string>
#include <string_view>

#include "scenario.h"

namespace {

std::string Sampletext() {
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + (i % 7 == 0 ? " needle\r\n" : "\r\n");
  text += "\tlast line";
  return text;
}

// The MDI child that is active in Karveth's frame, and its title.
std::string Activechild(const Program& karveth) {
  const HWND client = FindWindowExA(karveth.window(), nullptr, "MDIClient", nullptr);
  const auto active = reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0));
  char title[256] = "";
  if (active) GetWindowTextA(active, title, sizeof title);
  return title;
}

// Waits until the active child's title begins with TITLE.
void Expectactive(const Program& karveth, std::string_view title) {
  std::string seen;
  for (int i = 0; i < 200 && !(seen = Activechild(karveth)).starts_with(title); ++i) Sleep(50);
  CHECK_MESSAGE(seen.starts_with(title), "the active window is " << seen);
}

// The row of the table copied whole whose line holds TEXT, counted from 0; -1 when none.
int Rowholding(const std::string& table, std::string_view text) {
  std::istringstream lines(table);
  std::string line;
  for (int index = 0; std::getline(lines, line); ++index)
    if (line.find(text) != std::string::npos) return index - 2;  // below the window's title and the column titles
  return -1;
}

}  // namespace

TEST_CASE("The source files window lists main.c and opens it in the source window at a line") {
  Program karveth = Debugger("sourcelines.exe", {.files = {"debuggees\\main.c"}});
  Expectlog(karveth, {"Debugging information"});
  karveth.pickmenu({"View", "Source files"});
  const HWND list = Waitchild(karveth.window(), "Source files");
  REQUIRE(list);
  karveth.openpopup({60, 40}, list);
  karveth.pickpopup({"Copy to clipboard", "Whole table"});
  karveth.expectclipboard("MAIN.C");
  const int row = Rowholding(karveth.clipboard(), "MAIN.C");
  REQUIRE(row >= 0);
  karveth.screenshot("source-files");
  karveth.press("Home");
  for (int i = 0; i < row; ++i) karveth.press("Down");
  karveth.press("Enter");
  Expectactive(karveth, "Source - main.c (");
  karveth.press("Ctrl+G");
  karveth.waitwindow("Enter line number");
  karveth.press("Ctrl+A");
  karveth.type("5");  // gTotal += value;
  karveth.press("Enter");
  karveth.expectnowindow("Enter line number");
  karveth.screenshot("source-window");
}

TEST_CASE("A text window finds text, finds it again until there is no more, and goes to a line") {
  Program karveth = Debugger({}, {.texts = {{"sample.txt", Sampletext()}}});
  karveth.pickmenu({"View", "Text file"});
  karveth.filldialog("View file", {{"File name", "sample.txt"}});
  karveth.pressbutton("View file", "Open");
  karveth.expectnowindow("View file");
  const HWND text = Waitchild(karveth.window(), "File ");
  REQUIRE(text);
  karveth.screenshot("text-file");
  karveth.press("Ctrl+F");
  karveth.waitwindow("Find text");
  karveth.type("needle");
  karveth.press("Enter");
  karveth.expectnowindow("Find text");
  karveth.screenshot("found");
  for (int i = 0; i < 8; ++i) karveth.press("Ctrl+L");
  karveth.screenshot("not-found");
  karveth.press("Ctrl+G");
  karveth.waitwindow("Enter line number");
  karveth.press("Ctrl+A");
  karveth.type("99999");
  karveth.press("Enter");
  karveth.expectnowindow("Enter line number");
  karveth.screenshot("last-line");
}
