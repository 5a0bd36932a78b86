#include "framework/log/logring.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kMaxtext = TEXTLEN - 1;

uint32_t Wrap(const Logring& ring, uint64_t offset) { return static_cast<uint32_t>(offset % ring.size); }

uint8_t Byteat(const Logring& ring, uint64_t offset) { return ring.bytes[Wrap(ring, offset)]; }

uint32_t Entrysize(uint32_t length) { return length + LOGENTRY_OVERHEAD; }

uint32_t Freespace(const Logring& ring) {
  if (ring.head == ring.tail) return ring.count > 0 ? 0 : ring.size;
  uint32_t space = ring.size + ring.tail - ring.head;
  if (space > ring.size) space -= ring.size;
  return space;
}

void Dropoldest(Logring& ring) {
  ring.tail = Wrap(ring, uint64_t(ring.tail) + Entrysize(Byteat(ring, ring.tail)));
  ring.count--;
}

// The entry after (newer than) the one at `offset`.
uint32_t Newerentry(const Logring& ring, uint32_t offset) {
  return Wrap(ring, uint64_t(offset) + Entrysize(Byteat(ring, offset)));
}

// The entry before (older than) the one at `offset`: its length is the byte just before.
uint32_t Olderentry(const Logring& ring, uint32_t offset) {
  const uint32_t length = Byteat(ring, uint64_t(offset) + ring.size - 1);
  return Wrap(ring, uint64_t(offset) + ring.size - Entrysize(length));
}

void Writebytes(Logring& ring, uint32_t at, const uint8_t* data, uint32_t count) {
  if (at + count <= ring.size) {
    std::memcpy(ring.bytes + at, data, count);
    return;
  }
  for (uint32_t i = 0; i < count; i++) ring.bytes[Wrap(ring, uint64_t(at) + i)] = data[i];
}

}  // namespace

uint32_t Logringsize(int64_t requested) {
  if (requested == 0) return LOGRING_DEFAULTSIZE;
  return static_cast<uint32_t>(std::clamp<int64_t>(requested, LOGRING_MINSIZE, LOGRING_MAXSIZE));
}

void Resetlogring(Logring& ring, uint8_t* bytes, uint32_t size) {
  ring = Logring{};
  ring.bytes = bytes;
  ring.size = bytes ? size : 0;
}

void Appendlogentry(Logring& ring, Logview& view, uint32_t address, int highlight, std::string_view text) {
  if (!ring.bytes || ring.size == 0) return;
  const uint32_t length = static_cast<uint32_t>(std::min<size_t>(text.size(), kMaxtext));
  while (ring.count > 0 && Freespace(ring) <= Entrysize(length)) Dropoldest(ring);

  uint8_t entry[int(TEXTLEN) + int(LOGENTRY_OVERHEAD)];
  entry[0] = static_cast<uint8_t>(length);
  entry[1] = static_cast<uint8_t>(highlight);
  entry[2] = 0;
  for (int i = 0; i < 4; i++) entry[3 + i] = static_cast<uint8_t>(address >> (8 * i));
  std::memcpy(entry + sizeof(Logentry), text.data(), length);
  entry[sizeof(Logentry) + length] = static_cast<uint8_t>(length);
  Writebytes(ring, ring.head, entry, Entrysize(length));
  ring.head = Wrap(ring, uint64_t(ring.head) + Entrysize(length));
  ring.count++;

  // The cached message is now one row older, unless it was dropped.
  if (ring.cachedrow >= 0) {
    ring.cachedrow++;
    if (ring.cachedrow >= ring.count) ring.cachedrow = -1;
  }
  if (view.firstrow >= ring.count) view.firstrow = ring.count - 1;
  if (view.selectedrow >= 0) {
    view.selectedrow++;
    if (view.selectedrow >= ring.count) view.selectedrow = -1;
  }
}

void Clearlogring(Logring& ring, Logview& view) {
  ring.head = ring.tail = 0;
  ring.count = 0;
  ring.cachedrow = -1;
  view = Logview{};
}

uint32_t Findlogentry(Logring& ring, int32_t row) {
  if (ring.cachedrow >= 0) {
    if (row == ring.cachedrow) return ring.cachedoffset;
    if (row == ring.cachedrow + 1) {
      ring.cachedrow = row;
      return ring.cachedoffset = Olderentry(ring, ring.cachedoffset);
    }
    if (row == ring.cachedrow - 1) {
      ring.cachedrow = row;
      return ring.cachedoffset = Newerentry(ring, ring.cachedoffset);
    }
  }
  // Walk from whichever end is nearer: back from the newest, or on from the oldest.
  uint32_t offset;
  if (row <= ring.count - 1 - row) {
    offset = Olderentry(ring, ring.head);
    for (int32_t i = 0; i < row; i++) offset = Olderentry(ring, offset);
  } else {
    offset = ring.tail;
    for (int32_t i = ring.count - 1; i > row; i--) offset = Newerentry(ring, offset);
  }
  ring.cachedrow = row;
  ring.cachedoffset = offset;
  return offset;
}

Logentry Readlogentry(const Logring& ring, uint32_t offset, char* text) {
  Logentry entry{};
  entry.length = Byteat(ring, offset);
  entry.highlight = Byteat(ring, uint64_t(offset) + 1);
  entry.zero = Byteat(ring, uint64_t(offset) + 2);
  for (int i = 0; i < 4; i++) entry.address |= uint32_t(Byteat(ring, uint64_t(offset) + 3 + i)) << (8 * i);
  for (uint32_t i = 0; i < entry.length; i++) text[i] = static_cast<char>(Byteat(ring, uint64_t(offset) + 7 + i));
  text[entry.length] = '\0';
  return entry;
}
