// The driver's side of the agent (agent/agent.cpp), which it loads into a program to find that program's menu
// items on the screen.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace scenario {

// Where a menu item is and how it stands.
struct Menuitem {
  std::string state;          // "enabled" or "grayed", with ",checked" when it is checked
  std::optional<RECT> place;  // on the screen, while the item is shown
};

class Agent {
 public:
  Agent() = default;
  Agent(const Agent&) = delete;
  Agent& operator=(const Agent&) = delete;
  ~Agent();

  // Loads the agent into PROCESS, unless it is there already; false with the reason in ERROR when it cannot.
  bool Attach(HANDLE process, DWORD processid, std::string& error);
  // Forgets the process it was loaded into, which has ended.
  void Detach();

  // An item of WINDOW's main menu, or with no window of the open popup menu, reached through PATH's submenus.
  // The answer holds the item or, in ERROR, what the menu offers instead.
  std::optional<Menuitem> Find(HWND window, const std::vector<std::string>& path, std::string& error);

 private:
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
};

}  // namespace scenario
