// Services of the CPU window and of the framework's dialogs that the dumps use, whose declarations have not landed
// yet. Each moves to its owner's header when that arrives; until then engine/unbuilt and the native tests hold
// stand-ins.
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

// Of the framework's dialogs. They return 0 (OK) or -1 (cancel); Gettextxy the length entered or -1.
struct Binarystring {
  int32_t length;  // 0 .. 256
  uint8_t data[256];
  uint8_t mask[256];
};
enum {
  HEXSTRING_ASCII = 0x10,    // the dialog starts in its ASCII field
  HEXSTRING_UNICODE = 0x20,  // in its UNICODE field
};
int Getlongxy(const char* title, uint32_t* value, int size, int firstchar, int mode, int x, int y);
int Gethexstringxy(const char* title, Binarystring* string, int mode, int font, int firstchar, int x, int y);
int Gettextxy(const char* title, char* text, int firstchar, int nametype, int font, int x, int y);
