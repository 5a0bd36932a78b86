// What the status line shows and when it must be repainted, apart from the window that shows it. The services of
// karveth/messages.h run these transitions and then repaint and log as the result says.
#pragma once

#include <cstdarg>
#include <string_view>

#include "base/text.h"

// At most one of progress, flash, hint and message is visible, in this order of precedence.
struct Statusstate {
  Text message;
  Text hint;
  uint32_t hintexpiry = 0;  // tick count, 0 no hint
  Text flash;
  uint32_t flashexpiry = 0;  // tick count, 0 no flash
  int progress = 0;          // per mille, 0 no bar
  Text progresstext;
  uint32_t lastprogresspaint = 0;
};

// What a text of Message shows and what it logs, split at its first '$'.
struct Messageparts {
  std::string_view logged;  // the part before the '$', or the whole text
  std::string_view after;   // the part after it
  bool hasdollar = false;
};
Messageparts Splitmessage(std::string_view text);

enum class Repaint { none, later, now };

// The outcome of a change of the status line: whether to repaint, and what to log.
struct Statuschange {
  Repaint repaint = Repaint::none;
  bool log = false;
  std::string_view logged;  // valid while the formatted text that was passed in lives
};

// Message and Eventmessage with their formatted text; `isnull` for a NULL format.
Statuschange Setmessage(Statusstate& state, std::string_view text, bool isnull);
// Infoline with its formatted text (empty for NULL).
Statuschange Setinfoline(Statusstate& state, std::string_view text);
Statuschange Setflash(Statusstate& state, std::string_view text, uint32_t now);
// Showhint; `isnull` clears the hint.
Statuschange Sethint(Statusstate& state, std::string_view text, bool isnull, uint32_t now);
// Progress. The format's part up to its first '$' is formatted with the arguments; what follows the '$' is appended
// literally. A value equal to the current one changes nothing and formats nothing.
Statuschange Setprogress(Statusstate& state, int permille, const char* format, va_list arguments, uint32_t now)
    KARVETH_PRINTF(3, 0);
// Clearflash: ends flash and hint.
Statuschange Clearflashandhint(Statusstate& state);
// Whether the main loop's end-of-pass check must call Clearflash.
bool Flashorhintexpired(const Statusstate& state, uint32_t now);

// What the message area shows now, by precedence.
enum class Statusview { message, hint, flash, progress };
Statusview Visiblestatus(const Statusstate& state);

// The run-status indicator.
struct Statusindicator {
  const char* text;
  int textcolour;        // palette index
  int backgroundcolour;  // palette index
};
Statusindicator Getstatusindicator(int runstatus, int runmode);
