#include "framework/frame/toolbar.h"

#include <iterator>

#include "framework/frame/shortcuts.h"
#include "karveth/frame.h"

namespace {

constexpr uint32_t kAlt = KEYMOD_ALT, kCtrl = KEYMOD_CTRL;

constexpr Toolbutton Gap(int width) { return {"", width, 0, 0, nullptr}; }
constexpr Toolbutton Button(const char* bitmap, int32_t group, uint32_t key, uint32_t modifiers, const char* hint) {
  return {bitmap, group, key, modifiers, hint};
}

constexpr int32_t C = TOOLGROUP_COMMAND, W = TOOLGROUP_WINDOW;

constexpr Toolbutton kToolbar[] = {
    Gap(5),
    Button("OPEN", C, Vk::f3, 0, "Open new executable (F3)"),
    Button("RESTART", C, Vk::f2, kCtrl, "Restart program (Ctrl+F2)"),
    Button("CLOSE", C, Vk::f2, kAlt, "Close program (Alt+F2)"),
    Gap(12),
    Button("RUN", C, Vk::f9, 0, "Run program (F9)"),
    Button("PAUSE", C, Vk::f12, 0, "Pause execution (F12)"),
    Gap(12),
    Button("STEPIN", C, Vk::f7, 0, "Step into (F7)"),
    Button("STEPOVER", C, Vk::f8, 0, "Step over (F8)"),
    Gap(6),
    Button("TRIN", C, Vk::f11, kCtrl, "Trace into (Ctrl+F11)"),
    Button("TROVER", C, Vk::f12, kCtrl, "Trace over (Ctrl+F12)"),
    Gap(6),
    Button("TILLRET", C, Vk::f9, kCtrl, "Execute till return (Ctrl+F9)"),
    Gap(12),
    Button("GOTO", C, Letterkey('G'), 0, "Go to address in Disassembler"),
    Gap(12),
    Button("LOG", W, 'L', kAlt, "Show Log window (Alt+L)"),
    Button("MODULES", W, 'E', kAlt, "Show Modules window (Alt+E)"),
    Button("MEMORY", W, 'M', kAlt, "Show Memory window (Alt+M)"),
    Button("THREADS", W, Letterkey('T'), 0, "Show threads"),
    Button("WINDOWS", W, Letterkey('W'), 0, "Show windows"),
    Button("HANDLES", W, Letterkey('Z'), TOOLBUTTON_HANDLES, "Show handles"),
    Button("CPU", W, 'C', kAlt, "Show CPU (Alt+C)"),
    Button("PATCHES", W, Letterkey('/'), 0, "Show patches (Ctrl+P)"),
    Button("STACK", W, 'K', kAlt, "Show call stack (Alt+K)"),
    Button("BREAKS", W, 'B', kAlt, "Show Breakpoints window (Alt+B)"),
    Button("REFERS", W, Letterkey('R'), 0, "Show references"),
    Button("TRACE", W, Letterkey('A'), 0, "Show run trace"),
    Button("SOURCE", W, Letterkey('S'), 0, "Show source"),
    Gap(12),
    Button("OPTIONS", C, 'O', kAlt, "Debugging options (Alt+O)"),
    Button("APPEAR", C, Letterkey('P'), 0, "Appearance options"),
    Button("HELP", C, Letterkey('H'), 0, "Help"),
};

static_assert(std::size(kToolbar) == TOOLBAR_ROWS);

}  // namespace

std::span<const Toolbutton> Toolbuttontable() { return kToolbar; }

bool Isseparator(const Toolbutton& button) { return button.bitmap[0] == '\0'; }

bool Isshown(const Toolbutton& button, bool handlelisting) {
  return !Isseparator(button) && (handlelisting || !(button.modifiers & TOOLBUTTON_HANDLES));
}

int Firstbuttonx(bool statusintoolbar, int statuscharwidth) {
  return statusintoolbar ? TOOLBAR_STATUSCHARS * statuscharwidth + 4 : 2;
}

int Toolbuttonat(int x, int y, bool statusintoolbar, int statuscharwidth, bool handlelisting) {
  if (y < 2 || y > 17) return 0;
  int left = Firstbuttonx(statusintoolbar, statuscharwidth);
  int row = 1;
  for (const Toolbutton& button : kToolbar) {
    if (Isseparator(button)) {
      left += button.group;
    } else if (Isshown(button, handlelisting)) {
      if (x >= left && x < left + TOOLBAR_BUTTON) return row;
      left += TOOLBAR_STEP;
    }
    row++;
  }
  return 0;
}
