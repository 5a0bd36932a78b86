#include "engine/mainloop/input.h"

#include <algorithm>
#include <string_view>

#include "base/text.h"

int Wheellines(int delta, bool ctrl) {
  constexpr int kNotch = 120, kLinespernotch = 2, kCtrlfactor = 3, kMaxlines = 16;
  int lines = delta * kLinespernotch / kNotch;
  if (ctrl) lines *= kCtrlfactor;
  return std::clamp(lines, -kMaxlines, kMaxlines);
}

bool Ismenuaccessletter(char letter) {
  // File, View, Debug, Plugins, Options, Window, Help.
  constexpr std::string_view kLetters = "FVDPTWH";
  return letter != '\0' && kLetters.find(Toupper(letter)) != std::string_view::npos;
}
