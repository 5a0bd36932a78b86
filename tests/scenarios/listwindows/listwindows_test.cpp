// The engine's list windows as a person opens them: the memory map and the executable modules of a debuggee.
#include <windows.h>

#include <string>
#include <string_view>

#include "scenario.h"

namespace {

BOOL CALLBACK Findpausedcpu(HWND window, LPARAM found) {
  char text[256] = "";
  GetWindowTextA(window, text, sizeof text);
  if (std::string_view(text).starts_with("CPU - main thread, module waiter") && IsWindowVisible(window)) {
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
  }
  return TRUE;
}

// Waits until the debuggee's modules and memory are known: it stands at its entry, or it waits in its message box.
void Waitdebuggee(const Program& karveth) {
  bool ready = false;
  for (int i = 0; i < 400 && !ready; ++i, Sleep(50)) {
    EnumChildWindows(karveth.window(), Findpausedcpu, reinterpret_cast<LPARAM>(&ready));
    ready = ready || FindWindowA(nullptr, "Waiter") != nullptr;
  }
  REQUIRE_MESSAGE(ready, "the debuggee neither paused nor showed its message box");
}

}  // namespace

TEST_CASE("The memory map lists the debuggee's memory with its stack and PE header") {
  Program karveth = Debugger("waiter.exe");
  Waitdebuggee(karveth);
  karveth.pickmenu({"View", "Memory"});
  const HWND memory = Childofclass(karveth.window(), "AMEMORY");
  karveth.screenshot("memory-map");
  Copyfrommenu(karveth, memory, true);      // read again from the debuggee, which may be running
  karveth.expectclipboard("stack of mai");  // a copy cuts each cell to its column's width
  const std::string table = karveth.clipboard();
  CHECK(table.find("PE header") != std::string::npos);
  CHECK(table.find("code") != std::string::npos);
}

TEST_CASE("The modules window lists the debuggee's modules") {
  Program karveth = Debugger("waiter.exe");
  Waitdebuggee(karveth);
  karveth.pickmenu({"View", "Executable modules"});
  const HWND modules = Childofclass(karveth.window(), "AMODULE");
  karveth.screenshot("modules");
  Copyfrommenu(karveth, modules, true);
  karveth.expectclipboard("waiter");
  const std::string table = karveth.clipboard();
  CHECK(table.find("kernel32") != std::string::npos);
}

TEST_CASE("The threads window lists the debuggee's main thread") {
  Program karveth = Debugger("waiter.exe");
  Waitdebuggee(karveth);
  karveth.pickmenu({"View", "Threads"});
  const HWND threads = Childofclass(karveth.window(), "ATHREAD");
  karveth.screenshot("threads");
  Copyfrommenu(karveth, threads, true);
  karveth.expectclipboard("Data block");
  CHECK(karveth.clipboard().find(" (main)") != std::string::npos);  // a copy cuts each cell to its column's width
  CHECK(karveth.clipboard().find("Active") != std::string::npos);
}

TEST_CASE("The memory map searches block after block and shows the hit in a dump of its block") {
  Program karveth = Debugger("counter.exe");
  Disassembler(karveth);
  karveth.press("Alt+M");
  REQUIRE(Waitchild(karveth.window(), "Memory map"));
  karveth.press("Home Ctrl+B");  // from the lowest block on
  constexpr char kTitle[] = "Enter binary string to search for";
  karveth.waitwindow(kTitle);
  karveth.press("Ctrl+Down");  // from HEX round to ASCII
  karveth.type("Counted to ten");
  karveth.press("Enter");
  karveth.expectnowindow(kTitle);
  // The text lies in the program's data, many blocks below the first.
  REQUIRE(Waitchild(karveth.window(), "Dump - counter"));
  karveth.screenshot("memory-search-hit");
}

TEST_CASE("The modules window leads from a module to its names and its entry") {
  Program karveth = Debugger("counter.exe");
  Disassembler(karveth);
  Followexpression(karveth, "Enter expression to follow",
                   "kernel32.ExitProcess");  // away from the entry, where the program stands
  karveth.press("Alt+E");
  const HWND modules = Childofclass(karveth.window(), "AMODULE");
  karveth.press("Ctrl+PgUp");  // the program, at the lowest base
  karveth.press("F10");
  karveth.pickpopup({"View names"});
  REQUIRE(Waitchild(karveth.window(), "Names in counter"));
  Activatechild(karveth, modules);
  karveth.press("F10");
  karveth.pickpopup({"Follow entry"});
  karveth.press("Alt+C Ctrl+C");  // the disassembler's selection, on the entry
  karveth.expectclipboard("XOR EAX,EAX");
  karveth.screenshot("modules-entry");
}
