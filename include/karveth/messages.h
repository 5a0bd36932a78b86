// The status line and the error box: how every part of the program talks to the user without a dialog of its own.
//
// Texts are formatted into bounded buffers and cut to 255 characters (the error box takes up to 1539). A '$' in the
// text of Message or Eventmessage separates what is logged (before it) from what is only shown (after it); the status
// line then reads "before - after".
#pragma once

#include "karveth/platform.h"

KARVETH_BEGIN

enum {
  ERRORTEXTLEN = 1540,  // the error box's text with its terminator
  FLASHTIME = 500,      // ms that a flashed notice stays
  HINTTIME = 1000,      // ms that a toolbar hint stays
};

// Shows the text in the status line and logs its part before the first '$' at the address (0: none). A NULL format
// empties the status line and logs nothing. Showing the same text again repaints nothing but logs again.
KARVETH_API void Message(uint32_t address, const char* format, ...) KARVETH_PRINTF(2, 3);
// Shows the text without logging it. NULL empties the status line.
KARVETH_API void Infoline(const char* format, ...) KARVETH_PRINTF(1, 2);
// Shows the text highlighted for FLASHTIME ms; it hides the message meanwhile.
KARVETH_API void Flash(const char* format, ...) KARVETH_PRINTF(1, 2);
// Shows a progress bar at `permille` (1..1000) with the formatted text before the first '$' of the format, the
// percentage, and the format's text after the '$' taken literally. 0 or less removes the bar.
KARVETH_API void Progress(int permille, const char* format, ...) KARVETH_PRINTF(2, 3);
// A task-modal error box titled "Error"; afterwards no animation or trace goes on. Returns once the user confirmed.
KARVETH_API void Error(const char* format, ...) KARVETH_PRINTF(1, 2);

KARVETH_END
