// The CPU window's dump pane: a dump bound to the CPU window's thread, moved by Setcpu. Its procedure adds what the
// frame needs (focus between panes, Tab, Esc, the label shortcut, appearance commands for all panes) and hands the
// rest to Dumpwindowproc. The CPU window creates the pane and keeps its Dumpdescriptor in the first window word.
#pragma once

#include "karveth/dump.h"

// The class of the pane, and what its record starts with until the settings or the user change it.
inline constexpr char kCpudumpclass[] = "ACPUDUMP";
inline constexpr uint32_t kCpudumpmenu =
    DUMPMENU_BACKUP | DUMPMENU_COPY | DUMPMENU_BINARY | DUMPMENU_SEARCH | DUMPMENU_HISTORY;
inline constexpr uint32_t kCpudumptype = DUMP_HEXASCII8;

LRESULT CALLBACK Cpudumpproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
