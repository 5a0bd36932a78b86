// What the evaluator asks of the windowing system.
#pragma once

#include <cstdint>

// Copies the text of the window `handle` (at most 255 characters) into `text` (TEXTLEN) and returns its length;
// -1 when no such window exists.
int Windowtext(uint32_t handle, char* text);
