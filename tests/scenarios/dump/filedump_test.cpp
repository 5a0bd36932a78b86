// A dump of a file, opened from the View menu.
#include "scenario.h"

namespace {

// 53 bytes: a header, two negative shorts, text and an odd tail, so that the last line runs past the end.
const char kSample[] = "KARVETH SAMPLE\xFF\xFF\x01\x80\r\n0123456789abcdefghijklmnopqrstuvw";

// Places in the frame's client area, with the dump where it opens: its first data line and its column titles.
constexpr POINT kThirdbyte{112, 69};
constexpr POINT kHextitle{76, 54};

}  // namespace

TEST_CASE("A file dump shows the file's bytes, selects by clicks and steps its display types by title clicks") {
  Program karveth = Debugger({}, {.texts = {{"sample.bin", kSample}}});
  karveth.pickmenu({"View", "File"});
  karveth.filldialog("View file", {{"File name", "sample.bin"}});
  karveth.pressbutton("View file", "Open");
  karveth.expectnowindow("View file");
  karveth.screenshot("hexascii");
  karveth.click(kThirdbyte);
  karveth.screenshot("selected");
  karveth.press("Shift+F10");
  karveth.pickpopup({"Short", "Signed decimal"});
  karveth.screenshot("signed");
  karveth.click(kHextitle);
  karveth.screenshot("unsigned");
  karveth.click(kHextitle);
  karveth.screenshot("hex");
  karveth.click(kHextitle);
  karveth.screenshot("signedagain");
  karveth.press("Ctrl+G");
  karveth.screenshot("last");
}

TEST_CASE("A file dump of a program disassembles from a file offset and shows dwords with their comments") {
  Program karveth = Debugger({}, {.files = {"debuggees\\counter.exe=>counter.exe"}});
  karveth.pickmenu({"View", "File"});
  karveth.filldialog("View file", {{"File name", "counter.exe"}});
  karveth.pressbutton("View file", "Open");
  karveth.expectnowindow("View file");
  karveth.press("Shift+F10");
  karveth.pickpopup({"Long", "Address"});
  karveth.press("PgDn");
  karveth.screenshot("address");
  karveth.press("Shift+F10");
  karveth.pickpopup({"Disassemble"});
  karveth.press("PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn");
  karveth.screenshot("disassembly");
  karveth.press("Ctrl+End");
  karveth.screenshot("end");
  karveth.press("Home");
  karveth.screenshot("home");
  karveth.press("Shift");
  karveth.screenshot("settled");
}
