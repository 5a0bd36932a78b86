// What the scenarios on nested.exe share: its windows found by class and title, its pauses at the entry and at its
// INT3, and a table copied whole.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "scenario.h"

inline std::string Titleof(HWND window) {
  char text[256] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

struct Childsearch {
  const char* windowclass;
  std::string_view title;
  HWND found;
};

inline BOOL CALLBACK Matchchild(HWND window, LPARAM data) {
  auto& wanted = *reinterpret_cast<Childsearch*>(data);
  char name[256] = "";
  GetClassNameA(window, name, sizeof name);
  if (std::string_view(name) != wanted.windowclass || !IsWindowVisible(window)) return TRUE;
  wanted.found = window;
  return !Titleof(window).starts_with(wanted.title);
}

// The window of a class inside the main window, once its title begins with `title`.
inline HWND Childof(const Program& karveth, const char* windowclass, std::string_view title) {
  Childsearch search{windowclass, title, nullptr};
  for (int i = 0; i < 400; ++i, Sleep(50)) {
    search.found = nullptr;
    EnumChildWindows(karveth.window(), Matchchild, reinterpret_cast<LPARAM>(&search));
    if (search.found && Titleof(search.found).starts_with(title)) return search.found;
  }
  FAIL_CHECK("no window of the class " << std::string(windowclass) << " titled " << title << ", last seen: "
                                       << (search.found ? Titleof(search.found) : std::string("none")));
  return search.found;
}

inline BOOL CALLBACK Findentrycpu(HWND window, LPARAM found) {
  if (!Titleof(window).starts_with("CPU - main thread, module nested") || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<bool*>(found) = true;
  return FALSE;
}

// Waits until the debuggee stands at its entry and its modules are known.
inline void Waitentry(const Program& karveth) {
  bool paused = false;
  for (int i = 0; i < 1800 && !paused; ++i, Sleep(50))  // loading the system DLLs may take a minute
    EnumChildWindows(karveth.window(), Findentrycpu, reinterpret_cast<LPARAM>(&paused));
  REQUIRE_MESSAGE(paused, "the debuggee did not pause at its entry");
}

// Runs the debuggee from its entry to its own INT3, three calls deep.
inline void Runtoint3(Program& karveth) {
  Waitentry(karveth);
  karveth.press("F9");
  REQUIRE(Countinlog(karveth, "INT3 command at", 1) == 1);
}

inline std::string Copytable(Program& karveth, HWND table) {
  karveth.openpopup({60, 40}, table);
  karveth.pickpopup({"Copy to clipboard", "Whole table"});
  return karveth.clipboard();
}

// Actualizes the call stack until it shows the frame of the breakpoint, as the debuggee gets there on its own time.
inline std::string Stoppedstack(Program& karveth, HWND window) {
  std::string table;
  for (int i = 0; i < 20; ++i, Sleep(250)) {
    karveth.openpopup({60, 40}, window);
    karveth.pickpopup({"Actualize"});
    table = Copytable(karveth, window);
    if (table.find("nested.Inner") != std::string::npos) break;
  }
  return table;
}
