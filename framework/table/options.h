// The options that table windows follow come from the settings table; beside them, the one MDI child that
// "Always on top" keeps above the others.
#pragma once

#include "engine/settings/options.h"
#include "karveth/platform.h"

extern HWND gTopmostchild;  // 0 none
