// The manual that ships beside the program, opened as a user opens it: from the Help menu and from the About box.
#include <string>
#include <string_view>

#include "scenario.h"

namespace {

constexpr std::string_view kCaption = "Karveth manual";

struct Search {
  std::string_view prefix;
  HWND found = nullptr;
};

BOOL CALLBACK Matchcaption(HWND window, LPARAM context) {
  auto& search = *reinterpret_cast<Search*>(context);
  char text[256] = "";
  GetWindowTextA(window, text, sizeof text);
  if (!IsWindowVisible(window) || std::string_view(text).substr(0, search.prefix.size()) != search.prefix) return TRUE;
  search.found = window;
  return FALSE;
}

// The help viewer, found by its caption among all windows, since the shell may start it apart from the program's
// own processes. It is closed at the end, so that no later scenario meets it.
class Helpviewer {
 public:
  Helpviewer() {
    Search search{kCaption};
    for (int i = 0; i < 400 && !search.found; ++i, Sleep(50)) EnumWindows(Matchcaption, LPARAM(&search));
    window_ = search.found;
    REQUIRE_MESSAGE(window_, "no help viewer shows the manual");
  }
  ~Helpviewer() { PostMessageA(window_, WM_CLOSE, 0, 0); }

 private:
  HWND window_ = nullptr;
};

}  // namespace

TEST_CASE("Manual: Help, Contents opens it at its contents") {
  Program karveth = Debugger();
  karveth.pickmenu({"Help", "Contents"});
  Helpviewer viewer;
  karveth.screenshot("manual-contents");
}

TEST_CASE("Manual: the About box's button opens it") {
  Program karveth = Debugger();
  karveth.pickmenu({"Help", "About"});
  karveth.waitwindow("About Karveth");
  karveth.pressbutton("About Karveth", "Manual");
  Helpviewer viewer;
  karveth.screenshot("manual-from-about");
}
