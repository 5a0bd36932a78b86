// What the source-window scenarios share: which MDI child is active, and opening a program's main.c from the list of
// its source files.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "scenario.h"

namespace sources {

// The MDI child that is active in Karveth's frame, and its title.
inline std::string Activechild(const Program& karveth) {
  const HWND client = FindWindowExA(karveth.window(), nullptr, "MDIClient", nullptr);
  const auto active = reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0));
  char title[256] = "";
  if (active) GetWindowTextA(active, title, sizeof title);
  return title;
}

// Waits until the active child's title begins with TITLE.
inline void Expectactive(const Program& karveth, std::string_view title) {
  std::string seen;
  Eventually([&] { return (seen = Activechild(karveth)).starts_with(title); });
  CHECK_MESSAGE(seen.starts_with(title), "the active window is " << seen);
}

// The Source files window from the View menu, and its table copied once it holds TEXT.
inline std::string Sourcefiles(Program& karveth, std::string_view text) {
  karveth.pickmenu({"View", "Source files"});
  const HWND list = Waitchild(karveth.window(), "Source files");
  REQUIRE(list);
  return Copytable(karveth, list, text);
}

// Opens main.c from View, "Source files" in the source window, which becomes the active child.
inline void Openmainsource(Program& karveth) {
  const int row = Rowholding(Sourcefiles(karveth, "MAIN.C"), "MAIN.C");
  REQUIRE(row >= 0);
  karveth.press("Home");
  for (int i = 0; i < row; ++i) karveth.press("Down");
  karveth.press("Enter");
  Expectactive(karveth, "Source - main.c (");
}

// Selects a line of the active source or text window with Ctrl+G, counted from 1.
inline void Gotoline(Program& karveth, int line) {
  karveth.pressfor("Ctrl+G", "Enter line number");
  karveth.press("Ctrl+A");
  karveth.type(std::to_string(line));
  karveth.press("Enter");
  karveth.expectnowindow("Enter line number");
}

}  // namespace sources
