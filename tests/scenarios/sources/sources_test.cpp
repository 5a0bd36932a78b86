// The text window as a person uses it: open a text file from the View menu, find text in it and jump to a line.
#include <windows.h>

#include <string>

#include "scenario.h"

namespace {

std::string Sampletext() {
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + (i % 7 == 0 ? " needle\r\n" : "\r\n");
  text += "\tlast line";
  return text;
}

}  // namespace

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
