// The assembler dialog and the list of known jumps, opened on the CPU window's disassembler by a plug-in as a user's
// plug-in may, over counter.exe paused at its entry.
#include "scenario.h"

#include <string>

namespace {

constexpr char kCaptionprefix[] = "Assemble at ";

Program Startatentry() {
  Setup setup;
  setup.files = {"dialogplugin.dll"};
  setup.texts = {{"karveth.ini",
                  "[Settings]\r\nFirst pause=1\r\nWarn when terminating process=0\r\n"
                  "[Placement]\r\nKarvTest=0,0,1024,740,1\r\n"}};
  return Debugger("counter.exe", std::move(setup));
}

}  // namespace

TEST_CASE("Assembler dialog: a short command over a longer one is filled with NOPs and the dialog moves on") {
  Program karveth = Startatentry();
  MoveWindow(karveth.window(), 0, 0, 1024, 740, TRUE);
  REQUIRE(Waitchild(karveth.window(), "CPU - main thread, module counter"));

  // The command after the entry is the destination of the loop's conditional jump.
  karveth.press("Down");
  karveth.pickmenu({"Plugins", "1 Dialog plugin", "Jumps to selection"});
  karveth.waitwindow("Known jumps to ");
  karveth.screenshot("jumps");
  karveth.press("Down");
  karveth.press("Enter");
  karveth.expectnowindow("Known jumps to ");
  Expectlog(karveth, {"Dialog plugin: jump source 0040100B"});

  karveth.pickmenu({"Plugins", "1 Dialog plugin", "Assemble at selection"});
  HWND dialog = karveth.waitwindow("Assemble at 00401002");
  char shown[256] = {};
  GetDlgItemTextA(dialog, 3401, shown, sizeof(shown));
  CHECK(std::string(shown).starts_with("CALL "));  // the command at the selection, to edit
  karveth.type("XOR EAX,EAX ; zeroed here");
  karveth.press("Enter");
  karveth.waitwindow("Assemble at 00401004");  // two bytes on; the rest of the CALL became NOPs
  karveth.expectdialogtext(kCaptionprefix + std::string("00401004"), "zeroed here");
  karveth.screenshot("assembled");
  karveth.type("MOV R32,1");
  karveth.press("Enter");
  karveth.expectdialogtext("Assemble at 00401004", "Undefined operands allowed only for search");
  karveth.screenshot("refused");
  karveth.press("Esc");
  karveth.expectnowindow(kCaptionprefix);
  Expectlog(karveth, {"Dialog plugin: assembler closed with -1"});
  karveth.press("Alt+C");
  karveth.screenshot("cpu-after-assembling");  // XOR EAX,EAX, three NOPs and the comment
}

TEST_CASE("Assembler dialog, and the other dialogs of the menus and the CPU window look right") {
  Program karveth = Startatentry();
  MoveWindow(karveth.window(), 0, 0, 1024, 740, TRUE);
  REQUIRE(Waitchild(karveth.window(), "CPU - main thread, module counter"));
  karveth.pickmenu({"Debug", "Arguments"});
  karveth.waitwindow("Arguments");
  karveth.screenshot("arguments");
  karveth.press("Esc");
  karveth.expectnowindow("Arguments");
  karveth.pickmenu({"Options", "Add to Explorer"});
  karveth.waitwindow("Add to Windows Explorer");
  karveth.screenshot("explorer");
  karveth.pressbutton("Add to Windows Explorer", "Done");
  karveth.expectnowindow("Add to Windows Explorer");
  karveth.pressfor("Ctrl+G", "Enter expression to follow");
  karveth.type("EAX 5");
  karveth.press("Enter");
  karveth.expectdialogtext("Enter expression to follow", "Syntax error (extra input?)");
  karveth.screenshot("goto");
  karveth.press("Esc");
  karveth.press("Shift+F2");
  karveth.waitwindow("Add condition at ");
  karveth.screenshot("condition");
  karveth.press("Esc");
}

TEST_CASE("Assembler dialog, and the value, search and breakpoint dialogs that a plug-in opens look right") {
  Program karveth = Startatentry();
  MoveWindow(karveth.window(), 0, 0, 1024, 740, TRUE);
  REQUIRE(Waitchild(karveth.window(), "CPU - main thread, module counter"));
  const struct {
    const char* item;
    const char* title;
  } dialogs[] = {
      {"Float", "Float value"},
      {"MMX", "MMX value"},
      {"3DNow", "3DNow! value"},
      {"SSE", "SSE value"},
      {"Find command", "Find command"},
      {"Sequence", "Find sequence of commands"},
      {"Log breakpoint", "Set conditional log breakpoint at "},
      {"Assume", "Assume arguments at "},
      {"Copy", "Copy to executable"},
      {"Source text", "Find text"},
      {"Reference text", "Reference text"},
      {"Binary", "Binary string"},
  };
  for (const auto& dialog : dialogs) {
    CAPTURE(dialog.item);
    karveth.pickmenu({"Plugins", "1 Dialog plugin", "Dialogs", dialog.item});
    karveth.waitwindow(dialog.title);
    karveth.screenshot(dialog.item);
    karveth.press("Esc");
    karveth.expectnowindow(dialog.title);
  }
}
