// Services of the CPU window that the dumps use, whose declarations have not landed yet. Each moves to its owner's
// header when that arrives; until then engine/unbuilt and the native tests hold stand-ins.
#pragma once

#include <cstdint>

#include "karveth/platform.h"

// Nonzero while the CPU window's stack pane is locked against following ESP; Lockcpustack sets or clears the lock.
int Cpustacklocked();
void Lockcpustack(int lock);

// Moves the keyboard focus from a CPU pane to the next pane in Tab order, or the previous one.
void Movecpufocus(HWND pane, int backward);
// Applies a "Font (all)" or "Colors (all)" command to every CPU pane.
void Setcpuappearance(int command);
// Repaints the CPU window, at once with a nonzero flag.
void Redrawcpu(int now);
