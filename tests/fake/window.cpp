// Natively no window exists, so every window handle is unknown.
#include "codec/expression/window.h"

int Windowtext(uint32_t, char* text) {
  text[0] = '\0';
  return -1;
}
