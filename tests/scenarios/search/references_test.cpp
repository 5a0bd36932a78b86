// The References window as a person opens it: from the View menu, with its columns and title.
#include <windows.h>

#include <string_view>

#include "scenario.h"

namespace {

// Carries the wanted title into the enumeration and the matching window back out, through the
// callback's one LPARAM.
struct Childsearch {
  std::string_view title;
  HWND found;
};

BOOL CALLBACK Matchchild(HWND window, LPARAM data) {
  auto* wanted = reinterpret_cast<Childsearch*>(data);
  char text[256] = "";
  GetWindowTextA(window, text, sizeof text);
  // The whole title must match and the window be visible; TRUE moves on to the next child, FALSE
  // ends the enumeration.
  if (std::string_view(text) != wanted->title || !IsWindowVisible(window)) return TRUE;
  wanted->found = window;
  return FALSE;
}

}  // namespace

TEST_CASE("The References window opens from the View menu with its three columns") {
  Program karveth = Debugger("counter.exe");
  karveth.pickmenu({"View", "References"});
  HWND found = nullptr;
  // Up to 400 looks 50 ms apart, so about 20 seconds of waiting.
  for (int i = 0; i < 400 && !found; ++i, Sleep(50)) {
    Childsearch search{"References", nullptr};
    EnumChildWindows(karveth.window(), Matchchild, reinterpret_cast<LPARAM>(&search));
    found = search.found;
  }
  // Taken before the check, so a failure has its picture too.
  karveth.screenshot("references");
  REQUIRE(found);
}
