// The log's ring of Logentry records, apart from the window that shows it. Rows are numbered from the newest message
// (row 0) to the oldest. The bytes belong to the caller (the log table's item array); the ring only walks them.
#pragma once

#include <cstdint>
#include <string_view>

#include "karveth/log.h"

struct Logring {
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  uint32_t head = 0;  // where the next entry goes
  uint32_t tail = 0;  // the oldest entry
  int32_t count = 0;  // messages held
  // The last row found and where its entry starts; the rows beside it are one step away.
  int32_t cachedrow = -1;
  uint32_t cachedoffset = 0;
};

// The rows of the window that follow the messages when one is added or the ring is emptied.
struct Logview {
  int32_t firstrow = 0;      // first shown row
  int32_t selectedrow = -1;  // -1 none
};

enum : uint32_t {
  LOGRING_DEFAULTSIZE = 0x40000,
  LOGRING_MINSIZE = 0x10000,
  LOGRING_MAXSIZE = 0x800000,
};

// The ring size for a requested size: 0 gives the default, anything else is kept within the limits.
uint32_t Logringsize(int64_t requested);

// Takes over `bytes` as an empty ring.
void Resetlogring(Logring& ring, uint8_t* bytes, uint32_t size);

// Appends a message, cut to 255 characters, dropping the oldest ones until it fits. Moves the view's rows so that
// they stay on their messages; a selection whose message was dropped is cleared.
void Appendlogentry(Logring& ring, Logview& view, uint32_t address, int highlight, std::string_view text);

// Empties the ring and the view.
void Clearlogring(Logring& ring, Logview& view);

// Where the entry of a row starts. The row must be below the count.
uint32_t Findlogentry(Logring& ring, int32_t row);

// The entry that starts at an offset, with its text copied out of the ring (TEXTLEN bytes, terminated).
Logentry Readlogentry(const Logring& ring, uint32_t offset, char* text);
