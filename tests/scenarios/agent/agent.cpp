// Loaded into a program that a scenario works, to tell the driver where the menu items that it names are on the
// screen. Menus belong to their process, so only code inside it can read them. The agent serves one named pipe,
// "\\.\pipe\karveth-scenario-agent-PID", local clients only; a request is lines of text:
//
//   menu HWND ITEM...     an item of the window's main menu, through the submenus named before it
//   popup ITEM...         an item of the popup menu that is open, through the submenus named before it
//
// and the answer is "ok STATE LEFT TOP RIGHT BOTTOM" (the item's screen rectangle, or "-" while it is not shown;
// STATE is "enabled", "grayed" or "checked", comma-separated) or "error WHAT".
#include <windows.h>

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A menu item's text as a person reads it: without the access-key marks and the shortcut after the tab.
std::string Readabletext(const char* text) {
  std::string readable;
  for (const char* c = text; *c && *c != '\t'; ++c) {
    if (*c == '&') {
      if (c[1] != '&') continue;
      ++c;
    }
    readable += *c;
  }
  return readable;
}

std::vector<std::string> Itemtexts(HMENU menu) {
  std::vector<std::string> texts;
  for (int position = 0, count = GetMenuItemCount(menu); position < count; ++position) {
    char text[512] = {};
    GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
    texts.push_back(Readabletext(text));
  }
  return texts;
}

std::optional<int> Findposition(HMENU menu, const std::string& text) {
  const std::vector<std::string> texts = Itemtexts(menu);
  for (size_t position = 0; position < texts.size(); ++position) {
    if (texts[position] == text) return int(position);
  }
  return std::nullopt;
}

std::string Listed(HMENU menu) {
  std::string list;
  for (const std::string& text : Itemtexts(menu)) {
    if (text.empty()) continue;
    list += (list.empty() ? "\"" : ", \"") + text + "\"";
  }
  return list.empty() ? "no items" : list;
}

std::string State(HMENU menu, int position) {
  const UINT state = GetMenuState(menu, position, MF_BYPOSITION);
  std::string text = (state & (MF_GRAYED | MF_DISABLED)) ? "grayed" : "enabled";
  if (state & MF_CHECKED) text += ",checked";
  return text;
}

// A submenu's window is placed after its items are measured; until then its items are not where a click finds them.
bool Onscreen(HWND menubar, const RECT& rect) {
  if (menubar) return true;
  const POINT center = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  char classname[16] = {};
  GetClassNameA(WindowFromPoint(center), classname, sizeof classname);
  return std::string(classname) == "#32768";
}

// Walks PATH from MENU; WINDOW is the menu bar's window, or null for a popup menu.
std::string Locate(HWND window, HMENU menu, const std::vector<std::string>& path) {
  for (size_t level = 0; level < path.size(); ++level) {
    const std::optional<int> position = Findposition(menu, path[level]);
    if (!position) return "error no item \"" + path[level] + "\" among " + Listed(menu);
    if (level + 1 < path.size()) {
      HMENU submenu = GetSubMenu(menu, *position);
      if (!submenu) return "error \"" + path[level] + "\" has no submenu";
      menu = submenu;
      window = nullptr;
      continue;
    }
    RECT rect;
    std::ostringstream answer;
    answer << "ok " << State(menu, *position);
    if (GetMenuItemRect(window, menu, *position, &rect) && Onscreen(window, rect)) {
      answer << ' ' << rect.left << ' ' << rect.top << ' ' << rect.right << ' ' << rect.bottom;
    } else {
      answer << " -";
    }
    return answer.str();
  }
  return "error no item named";
}

BOOL CALLBACK Collectpopup(HWND window, LPARAM found) {
  char classname[16] = {};
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  GetClassNameA(window, classname, sizeof classname);
  if (process == GetCurrentProcessId() && IsWindowVisible(window) && std::string(classname) == "#32768") {
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
  }
  return TRUE;
}

constexpr UINT MN_GETHMENU_MESSAGE = 0x01E1;

std::string Locatepopup(const std::vector<std::string>& path) {
  std::vector<HWND> popups;
  EnumWindows(Collectpopup, LPARAM(&popups));
  if (popups.empty()) return "error no popup menu is open";
  std::string answer;
  for (HWND popup : popups) {  // the open submenus are popups too: start from the one that holds the first item
    HMENU menu = HMENU(SendMessageA(popup, MN_GETHMENU_MESSAGE, 0, 0));
    if (!menu) continue;
    answer = Locate(nullptr, menu, path);
    if (answer.rfind("ok", 0) == 0) return answer;
  }
  return answer.empty() ? "error the popup menu has no items" : answer;
}

std::string Answer(const std::string& request) {
  std::istringstream lines(request);
  std::string verb, line;
  std::getline(lines, verb);
  std::vector<std::string> words;
  while (std::getline(lines, line)) words.push_back(line);
  if (verb == "menu" && !words.empty()) {
    HWND window = HWND(uintptr_t(std::stoull(words[0], nullptr, 16)));
    HMENU menu = GetMenu(window);
    if (!menu) return "error the window has no menu";
    // Programs set the state of their items when the menu opens, so the state is read as opening shows it.
    SendMessageA(window, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    return Locate(window, menu, {words.begin() + 1, words.end()});
  }
  if (verb == "popup") return Locatepopup(words);
  return "error unknown request \"" + verb + "\"";
}

DWORD WINAPI Serve(void*) {
  char name[64];
  std::snprintf(name, sizeof name, "\\\\.\\pipe\\karveth-scenario-agent-%lu", GetCurrentProcessId());
  for (;;) {
    HANDLE pipe = CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                   PIPE_UNLIMITED_INSTANCES, 65536, 65536, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) return 1;
    if (ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
      char request[65536];
      DWORD size = 0;
      while (ReadFile(pipe, request, sizeof request, &size, nullptr)) {
        const std::string answer = Answer(std::string(request, size));
        DWORD written = 0;
        if (!WriteFile(pipe, answer.data(), DWORD(answer.size()), &written, nullptr)) break;
      }
    }
    DisconnectNamedPipe(pipe);
    CloseHandle(pipe);
  }
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (HANDLE thread = CreateThread(nullptr, 0, Serve, nullptr, 0, nullptr)) CloseHandle(thread);
  }
  return TRUE;
}
