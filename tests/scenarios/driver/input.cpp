#include "driver/input.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace scenario {
namespace {

struct Namedkey {
  std::string_view name;
  WORD key;
};

constexpr Namedkey kNamedkeys[] = {
    {"Ctrl", VK_CONTROL}, {"Shift", VK_SHIFT},    {"Alt", VK_MENU},          {"Enter", VK_RETURN},  {"Esc", VK_ESCAPE},
    {"Tab", VK_TAB},      {"Space", VK_SPACE},    {"Backspace", VK_BACK},    {"Del", VK_DELETE},    {"Ins", VK_INSERT},
    {"Home", VK_HOME},    {"End", VK_END},        {"PgUp", VK_PRIOR},        {"PgDn", VK_NEXT},     {"Left", VK_LEFT},
    {"Right", VK_RIGHT},  {"Up", VK_UP},          {"Down", VK_DOWN},         {"Apps", VK_APPS},     {"Pause", VK_PAUSE},
    {"Plus", VK_ADD},     {"Minus", VK_SUBTRACT}, {"Multiply", VK_MULTIPLY}, {"Divide", VK_DIVIDE},
};

// Keys that sit beside the main block: Windows marks them as extended.
bool Isextended(WORD key) {
  switch (key) {
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_APPS:
    case VK_DIVIDE: return true;
    default: return false;
  }
}

std::optional<WORD> Keycode(std::string_view name) {
  for (const Namedkey& named : kNamedkeys) {
    if (named.name == name) return named.key;
  }
  if (name.size() >= 2 && name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1]))) {
    const int number = std::atoi(std::string(name.substr(1)).c_str());
    if (number >= 1 && number <= 24) return WORD(VK_F1 + number - 1);
  }
  if (name.size() == 1) {
    const char c = name[0];
    if (std::isalpha(static_cast<unsigned char>(c))) return WORD(std::toupper(static_cast<unsigned char>(c)));
    if (std::isdigit(static_cast<unsigned char>(c))) return WORD(c);
    const SHORT scan = VkKeyScanA(c);
    if (scan != -1) return WORD(scan & 0xFF);
  }
  return std::nullopt;
}

INPUT Keyinput(WORD key, bool up) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = WORD(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (Isextended(key) ? KEYEVENTF_EXTENDEDKEY : 0);
  return input;
}

void Send(std::vector<INPUT> inputs) { SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT)); }

INPUT Mouseinput(DWORD flags) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  return input;
}

// A button event that carries its own place, in the 0..65535 scale of the screen, so that it lands there even if
// the pointer is moved by something else in between.
INPUT Mouseinput(DWORD flags, POINT screen) {
  const LONG width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  INPUT input = Mouseinput(flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE);
  input.mi.dx = LONG((int64_t(screen.x) * 65536 + width - 1) / width);
  input.mi.dy = LONG((int64_t(screen.y) * 65536 + height - 1) / height);
  return input;
}

// Wine moves the pointer of its X display after the fact, and a late report of an earlier place can move the
// pointer back; so the move waits until the place has held for a while, and the buttons carry the place too.
void Moveto(POINT screen) {
  SetCursorPos(screen.x, screen.y);
  Send({Mouseinput(0, screen)});
  for (int held = 0, looks = 0; held < 4 && looks < 100; ++looks) {
    Sleep(10);
    POINT now;
    GetCursorPos(&now);
    held = now.x == screen.x && now.y == screen.y ? held + 1 : 0;
  }
}

}  // namespace

std::optional<Keystroke> Parsekeystroke(std::string_view name) {
  Keystroke keystroke;
  while (true) {
    const size_t plus = name.find('+', 1);  // "+" alone, or after a modifier as in "Ctrl++", is the key itself
    const std::optional<WORD> code = Keycode(name.substr(0, plus));
    if (!code) return std::nullopt;
    if (plus == std::string_view::npos) {
      keystroke.key = *code;
      return keystroke;
    }
    keystroke.modifiers.push_back(*code);
    name.remove_prefix(plus + 1);
  }
}

void Press(const Keystroke& keystroke) {
  std::vector<INPUT> inputs;
  for (WORD modifier : keystroke.modifiers) inputs.push_back(Keyinput(modifier, false));
  inputs.push_back(Keyinput(keystroke.key, false));
  inputs.push_back(Keyinput(keystroke.key, true));
  for (auto modifier = keystroke.modifiers.rbegin(); modifier != keystroke.modifiers.rend(); ++modifier) {
    inputs.push_back(Keyinput(*modifier, true));
  }
  Send(std::move(inputs));
}

void Type(std::string_view text) {
  for (const char c : text) {
    const SHORT scan = VkKeyScanA(c);
    if (scan == -1) {  // not on the keyboard: give the character itself
      INPUT input = {};
      input.type = INPUT_KEYBOARD;
      input.ki.wScan = static_cast<unsigned char>(c);
      input.ki.dwFlags = KEYEVENTF_UNICODE;
      INPUT release = input;
      release.ki.dwFlags |= KEYEVENTF_KEYUP;
      Send({input, release});
      continue;
    }
    Keystroke keystroke;
    keystroke.key = WORD(scan & 0xFF);
    if (scan & 0x100) keystroke.modifiers.push_back(VK_SHIFT);
    if (scan & 0x200) keystroke.modifiers.push_back(VK_CONTROL);
    if (scan & 0x400) keystroke.modifiers.push_back(VK_MENU);
    Press(keystroke);
  }
}

void Click(POINT screen, Button button, bool twice) {
  const DWORD down = button == Button::left ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_RIGHTDOWN;
  const DWORD up = button == Button::left ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_RIGHTUP;
  Moveto(screen);
  Send({Mouseinput(down, screen), Mouseinput(up, screen)});
  if (twice) Send({Mouseinput(down, screen), Mouseinput(up, screen)});
}

void Hover(POINT screen) { Moveto(screen); }

void Drag(POINT from, POINT to) {
  Moveto(from);
  Send({Mouseinput(MOUSEEVENTF_LEFTDOWN, from)});
  for (int step = 1; step <= 4; ++step) {
    Moveto({from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4});
  }
  Send({Mouseinput(MOUSEEVENTF_LEFTUP, to)});
}

}  // namespace scenario
