// Calling the exports of a DLL that Karveth debugs inside its loader, through Debug > Call DLL export.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "scenario.h"

namespace {

// Agrees to run the DLL in the loader, which pauses at the DLL's entry, and runs on until the loader has it loaded.
void Loaddll(Program& karveth) {
  karveth.pressbutton("Request to load DLL", "Yes");
  Expectlog(karveth, {"Entry point of debugged DLL"});
  karveth.expectmenustate({"Debug", "Run"}, "enabled");
  karveth.press("F9");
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

// The line of the export list that names the export, "ADDRESS  NAME", with the address at the DLL's own base,
// which the debuggee has it at: the DLL is mapped here too, without running it, to ask where the export lies.
std::string Exportline(Program& karveth, std::string_view dll, const char* name, uint32_t base) {
  const std::string path = karveth.folder() + "\\" + std::string(dll);
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  REQUIRE_MESSAGE(module, "cannot map " << path);
  const auto address = reinterpret_cast<uintptr_t>(GetProcAddress(module, name));
  const uintptr_t mapped = reinterpret_cast<uintptr_t>(module);
  FreeLibrary(module);
  REQUIRE_MESSAGE(address, dll << " exports no " << name);
  char line[300];
  std::snprintf(line, sizeof line, "%08X  %s", static_cast<unsigned>(address - mapped + base), name);
  return line;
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
  const std::string add = Exportline(karveth, "exports.dll", "Add", 0x10000000);
  karveth.filldialog("Call export in", {{"Export", add}, {"2", "on"}});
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
  const std::string add = Exportline(karveth, "stdadd.dll", "Addstd", 0x10200000);
  karveth.filldialog("Call export in", {{"Export", add}, {"Pause after call", "off"}});
  const std::vector<HWND> boxes = Entryboxes(dialog);
  REQUIRE(boxes.size() == 16);
  // The analysis knows that Addstd takes two arguments; ask for one only.
  karveth.click({6, 6}, Button::left, false, Findchild(dialog, "1"));
  Enter(karveth, boxes[0], "2");
  karveth.pressbutton("Call export in", "Call");
  karveth.expectdialogtext("Call export in", "Done\nRequires 2. parameters!");
  karveth.screenshot("call-dll-too-few");
  // The keyboard moves between the dialog's controls: Tab from Call reaches Close, which Space presses.
  karveth.press("Tab Space");
  karveth.expectnowindow("Call export in");
}
