// The main frame: the program's top-level window with the menu, the toolbar, the MDI client and the status line, and
// the one table of global keys that the main loop consults before any window sees a key.
#pragma once

#include "karveth/platform.h"

KARVETH_BEGIN

// Modifier bits of a global key or a toolbar button.
enum {
  KEYMOD_SHIFT = 0x1,
  KEYMOD_CTRL = 0x2,
  KEYMOD_ALT = 0x4,
};

// Executes the global shortcut of a key, if it is one. `message` is WM_KEYDOWN or WM_SYSKEYDOWN (a key pressed with
// Alt); the flags are nonzero while that modifier is down. Returns 1 when the key was a shortcut and was executed.
// Windows that receive a key they do not use may pass it on here.
KARVETH_API int Executeshortcut(UINT message, UINT key, int alt, int shift, int ctrl);

KARVETH_END
