// The engine's list windows as a person opens them: the memory map and the executable modules of a debuggee.
#include <windows.h>

#include <string>

#include "scenario.h"

namespace {

// The MDI child of a window class.
HWND Childof(const Program& karveth, const char* windowclass) {
  const HWND client = FindWindowExA(karveth.window(), nullptr, "MDIClient", nullptr);
  HWND child = nullptr;
  for (int i = 0; i < 200 && !child; ++i, Sleep(50))
    child = client ? FindWindowExA(client, nullptr, windowclass, nullptr) : nullptr;
  REQUIRE_MESSAGE(child, "no window of the class " << windowclass);
  return child;
}

// The debuggee's message box, which shows that it runs and waits.
void Waitdebuggee() {
  HWND box = nullptr;
  for (int i = 0; i < 400 && !box; ++i, Sleep(50)) box = FindWindowA(nullptr, "Waiter");
  REQUIRE_MESSAGE(box, "the debuggee did not show its message box");
}

// Refreshes the table from the running debuggee, then copies it.
void Copywholetable(Program& karveth, HWND table) {
  karveth.click({60, 60}, Button::right, false, table);
  karveth.pickpopup({"Actualize"});
  karveth.click({60, 60}, Button::right, false, table);
  karveth.pickpopup({"Copy to clipboard", "Whole table"});
}

}  // namespace

// The debuggee waits in its message box while the windows are looked at.
TEST_CASE("The memory map lists the debuggee's memory with its stack and PE header") {
  Program karveth = Debugger("waiter.exe");
  Waitdebuggee();
  karveth.pickmenu({"View", "Memory"});
  const HWND memory = Childof(karveth, "AMEMORY");
  karveth.screenshot("memory-map");
  Copywholetable(karveth, memory);
  karveth.expectclipboard("stack of mai");  // a copy cuts each cell to its column's width
  const std::string table = karveth.clipboard();
  CHECK(table.find("PE header") != std::string::npos);
  CHECK(table.find("code") != std::string::npos);
}

TEST_CASE("The modules window lists the debuggee's modules") {
  Program karveth = Debugger("waiter.exe");
  Waitdebuggee();
  karveth.pickmenu({"View", "Executable modules"});
  const HWND modules = Childof(karveth, "AMODULE");
  karveth.screenshot("modules");
  Copywholetable(karveth, modules);
  karveth.expectclipboard("waiter");
  const std::string table = karveth.clipboard();
  CHECK(table.find("kernel32") != std::string::npos);
}
