// The source and text windows as a person uses them: open a program's source file from the list of its source files,
// set a breakpoint on a line and run to it; open a text file from the View menu, find text in it and jump to a line.
#include <windows.h>

#include <string>

#include "scenario.h"
#include "sources/sourcewindow.h"

namespace {

std::string Sampletext() {
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + (i % 7 == 0 ? " needle\r\n" : "\r\n");
  text += "\tlast line";
  return text;
}

}  // namespace

TEST_CASE("The source files window lists main.c and opens it in the source window at a line") {
  Program karveth = Debugger("sourcelines.exe", {.files = {"debuggees\\main.c"}});
  Expectlog(karveth, {"Debugging information"});
  sources::Openmainsource(karveth);
  sources::Gotoline(karveth, 5);  // gTotal += value;
  // Lines with code have ">" before their numbers, in this picture: a window of a file's lines has no copy.
  karveth.screenshot("source-window");
  // The list's menu leads from the selected file to its code.
  sources::Sourcefiles(karveth, "MAIN.C");
  karveth.openpopup({60, 40}, Waitchild(karveth.window(), "Source files"));
  karveth.pickpopup({"View in Disassembler"});
  sources::Expectactive(karveth, "CPU - main thread");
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
  sources::Gotoline(karveth, 99999);
  karveth.screenshot("last-line");
}
