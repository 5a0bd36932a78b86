// Real input, as a person gives it: SendInput puts keys and clicks into the system's input queue, so that the
// program sees them exactly as typed, modifiers included (GetKeyState reports them while they are down).
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scenario {

// One key with the modifiers held while it is pressed, as in "Ctrl+Shift+F5".
struct Keystroke {
  std::vector<WORD> modifiers;
  WORD key = 0;
};

// Reads "Ctrl+Shift+F5", "Alt+M", "Enter", "PgDn", "Shift+Tab", "Space", "F10", "A", "." and their like.
std::optional<Keystroke> Parsekeystroke(std::string_view name);

void Press(const Keystroke& keystroke);

// Types TEXT key by key, with Shift where the keyboard needs it.
void Type(std::string_view text);

enum class Button { left, right };

void Click(POINT screen, Button button = Button::left, bool twice = false);

// Moves the pointer to a place and leaves it there, as a person who rests the mouse on something.
void Hover(POINT screen);

// Presses at FROM, moves to TO and releases there.
void Drag(POINT from, POINT to);

}  // namespace scenario
