// The global keys: one table that the main loop consults for every key before the focused window sees it.
#pragma once

#include <cstdint>

#include "framework/frame/commands.h"

// The key messages and virtual keys that the table speaks of; their values are the system's.
enum : uint32_t {
  KEYMSG_KEYDOWN = 0x100,
  KEYMSG_SYSKEYDOWN = 0x104,  // a key pressed with Alt, or F10
};
namespace Vk {
constexpr uint32_t escape = 0x1B;
constexpr uint32_t f1 = 0x70, f2 = 0x71, f3 = 0x72, f5 = 0x74, f6 = 0x75, f7 = 0x76, f8 = 0x77, f9 = 0x78,
                   f11 = 0x7A, f12 = 0x7B;
}  // namespace Vk

// The code of a toolbar button that stands for a letter. No keyboard produces it.
constexpr uint32_t Letterkey(char letter) { return (uint32_t(uint8_t(letter)) << 8) | 0x21; }

enum class Ctrlneed : uint8_t { any, with, without };
enum class Shortcutcondition : uint8_t { always, runmodeset, haveprocess };

struct Shortcut {
  uint32_t message;  // KEYMSG_...
  uint32_t key;
  Ctrlneed ctrl;
  Shortcutcondition condition;
  Command command;
};

// What the conditions of the table depend on.
struct Shortcutcontext {
  bool runmodeset = false;   // animating, tracing or running till return or user code
  bool haveprocess = false;  // a debuggee process exists
};

// The first row that the key matches, or NULL.
const Shortcut* Findshortcut(uint32_t message, uint32_t key, bool ctrl, const Shortcutcontext& context);
