// A dump's bytes as text and as files: copy to the clipboard and to a text file, the backup and its undo, and a
// changed file dump that asks before it closes and keeps the old file as ".bak".
#include <string>

#include "scenario.h"

namespace {

const char kSample[] = "KARVETH SAMPLE\r\n0123456789abcdefghijklmnopqrstuvwxyz";
constexpr POINT kThirdbyte{112, 69};  // in the dump's first data line, where it opens
constexpr POINT kAddresstitle{30, 54};

void Openfiledump(Program& karveth) {
  karveth.pickmenu({"View", "File"});
  karveth.filldialog("View file", {{"File name", "sample.bin"}});
  karveth.pressbutton("View file", "Open");
  karveth.expectnowindow("View file");
}

// Types a new first digit over the selected byte and confirms it.
void Editselectedbyte(Program& karveth, std::string_view digits) {
  karveth.type(digits.substr(0, 1));
  karveth.waitwindow("Edit data at");
  karveth.type(digits.substr(1));
  karveth.press("Enter");
  karveth.expectnowindow("Edit data at");
}

}  // namespace

TEST_CASE("Copies and backups: Ctrl+C copies only the selected bytes in their places, and To file writes the same lines") {
  Program karveth = Debugger({}, {.texts = {{"sample.bin", kSample}}});
  Openfiledump(karveth);
  karveth.click(kThirdbyte);
  karveth.press("Ctrl+C");
  karveth.expectclipboard("52");
  const std::string copied = karveth.clipboard();
  CHECK(copied.starts_with("00000000 "));
  CHECK(copied.find("4B") == std::string::npos);  // the first byte was not selected
  CHECK(copied.ends_with("R\r\n\r\n"));
  karveth.press("Shift+F10");
  karveth.pickpopup({"Copy", "To file"});
  karveth.filldialog("Save selection to text file", {{"File name", "selection.txt"}});
  karveth.pressbutton("Save selection to text file", "Save");
  karveth.expectfile("selection.txt", "52");
  karveth.press("Shift+F10");
  karveth.pickpopup({"Copy", "Select all"});
  karveth.press("Ctrl+C");
  karveth.expectclipboard("4B 41 52 56");
  karveth.screenshot("copied");
}

TEST_CASE("Copies and backups: a backup shows what changed, and Alt+Backspace restores it") {
  Program karveth = Debugger({}, {.texts = {{"sample.bin", kSample}}});
  Openfiledump(karveth);
  karveth.press("Shift+F10");
  karveth.pickpopup({"Backup", "Create backup"});
  karveth.click(kThirdbyte);
  Editselectedbyte(karveth, "41");
  karveth.press("Ctrl+C");
  karveth.expectclipboard("41");
  karveth.screenshot("changed");
  karveth.click(kAddresstitle);  // the backup instead of the data
  karveth.screenshot("backup-view");
  karveth.click(kAddresstitle);
  karveth.click(kThirdbyte);
  karveth.press("Alt+Backspace");
  karveth.press("Ctrl+C");
  karveth.expectclipboard("52");
  karveth.screenshot("restored");
}

TEST_CASE("Copies and backups: a changed file dump asks on close, and saving over its file keeps the old one as .bak") {
  Program karveth = Debugger({}, {.texts = {{"sample.bin", kSample}}});
  Openfiledump(karveth);
  karveth.click(kThirdbyte);
  Editselectedbyte(karveth, "41");
  karveth.press("Ctrl+F4");
  karveth.waitwindow("File changed");
  karveth.screenshot("file-changed");
  karveth.pressbutton("File changed", "Cancel");
  karveth.expectnowindow("File changed");
  REQUIRE(Findchild(karveth.window(), "File "));  // Cancel keeps the window
  karveth.press("Ctrl+F4");
  karveth.pressbutton("File changed", "Yes");
  karveth.filldialog("Save file as", {{"File name", "sample.bin"}});
  karveth.pressbutton("Save file as", "Save");
  karveth.pressbutton("File exists", "Yes");
  karveth.expectfile("sample.bak", "KARVETH SAMPLE");
  karveth.expectfile("sample.bin", "KAAVETH SAMPLE");
}
