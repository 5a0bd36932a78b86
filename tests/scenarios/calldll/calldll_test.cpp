// Calling the exports of a DLL that Karveth debugs inside its loader, through Debug > Call DLL export.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "scenario.h"

namespace {

// Agrees to run the DLL in the loader and waits until the loader reports it loaded.
void Loaddll(Program& karveth) {
  karveth.pressbutton("Request to load DLL", "Yes");
  Expectlog(karveth, {"Initialization of debugged DLL finished"});
}

BOOL CALLBACK Collect(HWND child, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
  return TRUE;
}

std::string Classof(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// The edit boxes of the argument and register rows, from argument 1 down to EDI, as they lie on the dialog.
std::vector<HWND> Entryboxes(HWND dialog) {
  std::vector<HWND> children, boxes;
  EnumChildWindows(dialog, Collect, reinterpret_cast<LPARAM>(&children));
  for (HWND child : children) {
    if (Classof(child) != "ComboBox") continue;
    if (HWND edit = FindWindowExA(child, nullptr, "Edit", nullptr)) boxes.push_back(edit);
  }
  return boxes;
}

// The line of the export list that names the export, as the list shows it.
std::string Exportline(HWND dialog, std::string_view name) {
  std::vector<HWND> children;
  EnumChildWindows(dialog, Collect, reinterpret_cast<LPARAM>(&children));
  for (HWND child : children) {
    if (Classof(child) != "ComboBox" || FindWindowExA(child, nullptr, "Edit", nullptr)) continue;
    const LRESULT count = SendMessageA(child, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      char line[300] = {};
      SendMessageA(child, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(line));
      const std::string text = line;
      if (text.size() > name.size() && text.compare(text.size() - name.size(), name.size(), name) == 0) return text;
    }
  }
  return {};
}

void Enter(Program& karveth, HWND box, std::string_view text) {
  karveth.click({4, 4}, Button::left, false, box);
  karveth.press("Ctrl+Home Ctrl+Shift+End");
  karveth.type(text);
}

}  // namespace

TEST_CASE("An export of a debugged DLL is called with two arguments and shows the registers after the call") {
  Program karveth = Debugger("exports.dll");
  Loaddll(karveth);
  karveth.pickmenu({"Debug", "Call DLL export"});
  const HWND dialog = karveth.waitwindow("Call export in exports.dll");
  const std::string add = Exportline(dialog, "  Add");
  REQUIRE_MESSAGE(!add.empty(), "the export list does not offer Add");
  karveth.filldialog("Call export in", {{"Export:", add}, {"2", "on"}});
  const std::vector<HWND> boxes = Entryboxes(dialog);
  REQUIRE(boxes.size() == 16);
  Enter(karveth, boxes[0], "5");
  Enter(karveth, boxes[1], "7");
  karveth.pressbutton("Call export in", "Call");
  karveth.expectdialogtext("Call export in", "0000000C");
  karveth.expectdialogtext("Call export in", "Done");
  karveth.screenshot("call-dll-export");
  karveth.pressbutton("Call export in", "Close");
  karveth.expectnowindow("Call export in");
  karveth.expectmenustate({"Debug", "Call DLL export"}, "enabled");
}

TEST_CASE("A call with fewer arguments than the export removes from the stack says how many it requires") {
  Program karveth = Debugger("stdadd.dll");
  Loaddll(karveth);
  karveth.pickmenu({"Debug", "Call DLL export"});
  const HWND dialog = karveth.waitwindow("Call export in stdadd.dll");
  const std::string add = Exportline(dialog, "  Addstd");
  REQUIRE_MESSAGE(!add.empty(), "the export list does not offer Addstd");
  karveth.filldialog("Call export in", {{"Export:", add}, {"Pause after call", "off"}});
  const std::vector<HWND> boxes = Entryboxes(dialog);
  REQUIRE(boxes.size() == 16);
  // The analysis knows that Addstd takes two arguments; ask for one only.
  karveth.click({6, 6}, Button::left, false, Findchild(dialog, "1"));
  Enter(karveth, boxes[0], "2");
  karveth.pressbutton("Call export in", "Call");
  karveth.expectdialogtext("Call export in", "Done\nRequires 2. parameters!");
  karveth.screenshot("call-dll-too-few");
}
