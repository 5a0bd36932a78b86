// The toolbar as one table, and where its buttons lie. The frame paints and hit-tests the strip from it.
#pragma once

#include <cstdint>
#include <span>

struct Toolbutton {
  const char* bitmap;  // resource name; "" for a separator
  int32_t group;       // TOOLGROUP_...; for a separator its width in pixels
  uint32_t key;        // the key it presses: a virtual key or a Letterkey code
  uint32_t modifiers;  // KEYMOD_... bits, and TOOLBUTTON_HANDLES
  const char* hint;
};

enum : int32_t {
  TOOLGROUP_COMMAND = 0,
  TOOLGROUP_WINDOW = 1,
};

enum : uint32_t {
  TOOLBUTTON_HANDLES = 0x10,  // shown only where the system can list handles
};

enum : int {
  TOOLBAR_HEIGHT = 23,
  TOOLBAR_BUTTON = 18,   // a button's frame
  TOOLBAR_STEP = 20,     // a button and its gap
  TOOLBAR_STATUSCHARS = 13,  // width of the run-status box in the toolbar, in average characters
  TOOLBAR_ROWS = 35,         // buttons and separators
};

// The rows in order. Row numbers count from 1 (0 means none) in the frame's pressed state.
std::span<const Toolbutton> Toolbuttontable();

bool Isseparator(const Toolbutton& button);
bool Isshown(const Toolbutton& button, bool handlelisting);

// The x at which the first row starts: 2, or after the run-status box.
int Firstbuttonx(bool statusintoolbar, int statuscharwidth);

// The 1-based row of the button under the point, or 0.
int Toolbuttonat(int x, int y, bool statusintoolbar, int statuscharwidth, bool handlelisting);
