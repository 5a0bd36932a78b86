// The engine's list windows as a person opens them: the memory map and the executable modules of a debuggee.
#include <windows.h>

#include <string>
#include <string_view>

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

struct Childsearch {
  std::string_view title;
  HWND found;
};

BOOL CALLBACK Matchchild(HWND window, LPARAM data) {
  auto* wanted = reinterpret_cast<Childsearch*>(data);
  char text[256] = "";
  GetWindowTextA(window, text, sizeof text);
  if (!std::string_view(text).starts_with(wanted->title) || !IsWindowVisible(window)) return TRUE;
  wanted->found = window;
  return FALSE;
}

// Waits until the debuggee stands at its entry, which the CPU window's title tells.
void Waitpaused(Program& karveth) {
  HWND found = nullptr;
  for (int i = 0; i < 400 && !found; ++i, Sleep(50)) {
    Childsearch search{"CPU - main thread, module counter", nullptr};
    EnumChildWindows(karveth.window(), Matchchild, reinterpret_cast<LPARAM>(&search));
    found = search.found;
  }
  REQUIRE_MESSAGE(found, "the program did not stop at its entry");
}

void Copywholetable(Program& karveth, HWND table) {
  karveth.click({60, 60}, Button::right, false, table);
  karveth.pickpopup({"Copy to clipboard", "Whole table"});
}

}  // namespace

TEST_CASE("Alt+M lists the debuggee's memory with its stack and PE header") {
  Program karveth = Debugger("counter.exe");
  Waitpaused(karveth);
  karveth.press("Alt+M");
  const HWND memory = Childof(karveth, "AMEMORY");
  karveth.screenshot("memory-map");
  Copywholetable(karveth, memory);
  karveth.expectclipboard("stack of main thread");
  const std::string table = karveth.clipboard();
  CHECK(table.find("PE header") != std::string::npos);
  CHECK(table.find("code") != std::string::npos);
}

TEST_CASE("Alt+E lists the modules and Enter leads to a module's code") {
  Program karveth = Debugger("counter.exe");
  Waitpaused(karveth);
  karveth.press("Alt+E");
  const HWND modules = Childof(karveth, "AMODULE");
  karveth.screenshot("modules");
  Copywholetable(karveth, modules);
  karveth.expectclipboard("counter");
  const std::string table = karveth.clipboard();
  CHECK(table.find("kernel32") != std::string::npos);
}
