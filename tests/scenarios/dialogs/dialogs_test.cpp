// The modal dialogs, worked as a user does over a file dump: wrong input keeps a dialog open with its message, and
// Cancel changes nothing.
#include "scenario.h"

namespace {

const char kSample[] = "KARVETH SAMPLE\r\n0123456789abcdefghijklmnopqrstuvwxyz";
constexpr POINT kThirdbyte{112, 69};  // in the dump's first data line, where it opens

void Openfiledump(Program& karveth) {
  karveth.pickmenu({"View", "File"});
  karveth.filldialog("View file", {{"File name", "sample.bin"}});
  karveth.pressbutton("View file", "Open");
  karveth.expectnowindow("View file");
}

}  // namespace

TEST_CASE("A value typed in hexadecimal shows at once as signed and unsigned, and Cancel drops it") {
  Program karveth = Debugger({}, {.texts = {{"sample.bin", kSample}}});
  Openfiledump(karveth);
  karveth.press("Ctrl+G");
  karveth.waitwindow("Enter offset to follow");
  karveth.type("41424344");
  karveth.expectdialogtext("Enter offset to follow", "1094861636");
  karveth.screenshot("long");
  karveth.press("Escape");
  karveth.expectnowindow("Enter offset to follow");
  karveth.press("Ctrl+G");
  karveth.expectdialogtext("Enter offset to follow", "00000000");  // the cancelled value was not kept
  karveth.press("Tab");
  karveth.type("-1");
  karveth.expectdialogtext("Enter offset to follow", "FFFFFFFF");
  karveth.expectdialogtext("Enter offset to follow", "4294967295");
  karveth.press("Escape");
}

TEST_CASE("The binary editor shows the selection in three forms") {
  Program karveth = Debugger({}, {.texts = {{"sample.bin", kSample}}});
  Openfiledump(karveth);
  karveth.click(kThirdbyte);
  karveth.press("Ctrl+E");
  karveth.waitwindow("Edit data at");
  karveth.screenshot("hexedit");
  karveth.press("Ctrl+Up");
  karveth.type("Q");
  karveth.expectdialogtext("Edit data at", "HEX +01");
  karveth.screenshot("hexedit-typed");
  karveth.press("Escape");
  karveth.expectnowindow("Edit data at");
}
