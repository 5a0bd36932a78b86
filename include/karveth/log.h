// The log: a ring of recent messages, shown newest-at-the-bottom in the window "Log data", and mirrored as text lines
// to the log file while one is open.
#pragma once

#include "karveth/platform.h"

KARVETH_BEGIN

// One message in the ring. The text follows the record without a terminator, then the length once more, so that the
// ring can be walked backwards from its newest message. An entry may wrap around the ring's end at any byte.
typedef struct Logentry {
  uint8_t length;     // of the text, 0..255
  uint8_t highlight;  // LOGHILITE_...
  uint8_t zero;       // always 0
  uint32_t address;   // the address that the message concerns, 0 none
} Logentry;
KARVETH_ASSERT_SIZE(Logentry, 7);

enum {
  LOGENTRY_OVERHEAD = 8,  // bytes of an entry besides its text: the record and the trailing length
  LOGHILITE_NORMAL = 0,
  LOGHILITE_HIGHLIGHT = 1,
  LOGHILITE_GREY = -1,  // or any other value but 0 and 1
};

// Appends a message at the address (0: none) with a highlight level. The whole text goes to the log file; the ring
// and the window keep at most 255 characters of it. A NULL format does nothing.
KARVETH_API void Addtolist(uint32_t address, int highlight, const char* format, ...) KARVETH_PRINTF(3, 4);
// Repaints the log window at once when it is open.
KARVETH_API void Updatelist(void);
// Opens or activates the log window; NULL when it cannot be had.
KARVETH_API HWND Createlistwindow(void);

KARVETH_END
