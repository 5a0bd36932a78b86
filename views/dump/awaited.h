// Services of the framework that the dumps use and whose declarations have not landed yet. Each moves to its
// owner's header when that arrives; until then engine/unbuilt and the native tests hold stand-ins.
#pragma once

#include <cstdint>

#include "karveth/cpu.h"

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
