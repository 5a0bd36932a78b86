#include "karveth/compress.h"

#include <array>
#include <memory>
#include <span>

#include "base/bytereader.h"
#include "base/bytes.h"

namespace {

constexpr int kFirstwidth = 9;
constexpr uint32_t kFirstentry = 256;  // codes below it stand for single bytes
constexpr uint32_t kEntries = 4096;
// The encoder starts again after giving the last entry; the decoder, one entry behind, when it would make the one
// before it.
constexpr uint32_t kLastentry = kEntries - 1;
constexpr uint32_t kDecoderrestart = kEntries - 2;

// Appends codes most significant bit first, and fails once the destination is full.
class Codewriter {
 public:
  explicit Codewriter(std::span<uint8_t> destination) : destination_(destination) {}

  void put(uint32_t code, int width) {
    accumulator_ = accumulator_ << width | code;
    bits_ += width;
    while (bits_ >= 8) {
      bits_ -= 8;
      putbyte(uint8_t(accumulator_ >> bits_));
    }
  }
  void flush() {
    if (bits_ > 0) putbyte(uint8_t(accumulator_ << (8 - bits_)));
    bits_ = 0;
  }
  bool ok() const { return ok_; }
  size_t written() const { return written_; }

 private:
  void putbyte(uint8_t byte) {
    if (written_ < destination_.size())
      destination_[written_++] = byte;
    else
      ok_ = false;
  }

  std::span<uint8_t> destination_;
  size_t written_ = 0;
  uint32_t accumulator_ = 0;
  int bits_ = 0;
  bool ok_ = true;
};

// The encoder's dictionary: the child of an entry for a byte, found by hashing the pair. Slots of an earlier
// generation are free, so a restart forgets every child at once.
class Dictionary {
 public:
  static constexpr uint32_t kNone = 0;

  uint32_t child(uint32_t entry, uint8_t byte) const {
    const uint32_t key = Keyof(entry, byte);
    for (uint32_t slot = Hash(key);; slot = (slot + 1) & kMask) {
      const Slot& candidate = slots_[slot];
      if (candidate.generation != generation_) return kNone;
      if (candidate.key == key) return candidate.child;
    }
  }
  void add(uint32_t entry, uint8_t byte, uint32_t child) {
    const uint32_t key = Keyof(entry, byte);
    uint32_t slot = Hash(key);
    while (slots_[slot].generation == generation_) slot = (slot + 1) & kMask;
    slots_[slot] = {key, uint16_t(child), generation_};
  }
  void restart() {
    if (++generation_ == 0) {
      slots_.fill({});
      generation_ = 1;
    }
  }

 private:
  static constexpr uint32_t kSlots = 2 * kEntries;  // never more than half full
  static constexpr uint32_t kMask = kSlots - 1;
  struct Slot {
    uint32_t key = 0;
    uint16_t child = 0;
    uint16_t generation = 0;
  };

  static uint32_t Keyof(uint32_t entry, uint8_t byte) { return entry << 8 | byte; }
  static uint32_t Hash(uint32_t key) { return (key * 0x9E3779B1u) >> (32 - 13); }

  std::array<Slot, kSlots> slots_{};
  uint16_t generation_ = 1;
};
static_assert(2 * kEntries == 1u << 13);

// Takes codes most significant bit first, never beyond the packed bytes.
class Codereader {
 public:
  explicit Codereader(Byteview codes) : codes_(codes) {}

  bool has(int width) const { return bits_ + 8 * (codes_.size() - position_) >= size_t(width); }
  // Packed bytes remain, or more than a padding byte's bits.
  bool more() const { return position_ < codes_.size() || bits_ > 8; }
  uint32_t take(int width) {
    while (bits_ < width) {
      accumulator_ = accumulator_ << 8 | codes_[position_++];
      bits_ += 8;
    }
    bits_ -= width;
    return (accumulator_ >> bits_) & ((1u << width) - 1);
  }

 private:
  Byteview codes_;
  size_t position_ = 0;
  uint32_t accumulator_ = 0;
  int bits_ = 0;
};

// The decoder's dictionary: each entry is its prefix entry and last byte, with the length and first byte of its
// string so that a string is written in one backward walk.
class Strings {
 public:
  Strings() {
    for (uint32_t code = 0; code < kFirstentry; ++code) entries_[code] = {0, 1, uint8_t(code), uint8_t(code)};
  }
  uint32_t length(uint32_t code) const { return entries_[code].length; }
  uint8_t first(uint32_t code) const { return entries_[code].first; }
  void add(uint32_t code, uint32_t prefix, uint8_t byte) {
    entries_[code] = {uint16_t(prefix), uint16_t(entries_[prefix].length + 1), byte, entries_[prefix].first};
  }
  // Writes the string of `code` at `position`, dropping what lies beyond the destination.
  void write(uint32_t code, std::span<uint8_t> destination, size_t position) const {
    size_t at = position + entries_[code].length;
    for (;;) {
      const Entry& entry = entries_[code];
      if (--at < destination.size()) destination[at] = entry.byte;
      if (entry.length == 1) return;
      code = entry.prefix;
    }
  }

 private:
  struct Entry {
    uint16_t prefix;
    uint16_t length;
    uint8_t byte;
    uint8_t first;
  };
  std::array<Entry, kEntries> entries_;
};

// Unpacks the codes; 0 when they are damaged.
unsigned long Decodestream(Byteview codes, std::span<uint8_t> destination) {
  auto strings = std::make_unique<Strings>();
  Codereader reader(codes);
  size_t written = 0;
  int width = kFirstwidth;
  uint32_t next = kFirstentry;
  uint32_t previous = 0;
  uint8_t remembered = 0;

  // The first code of the stream and after every restart is a single byte.
  const auto startagain = [&]() {
    if (!reader.has(width)) return false;
    previous = reader.take(width);
    if (previous >= kFirstentry) return false;
    strings->write(previous, destination, written);
    written += 1;
    remembered = uint8_t(previous);
    return true;
  };

  if (!startagain()) return 0;
  while (reader.has(width)) {
    const uint32_t code = reader.take(width);
    if (code > next) return 0;
    if (code < next) {
      strings->write(code, destination, written);
      written += strings->length(code);
      remembered = strings->first(code);
    } else {
      strings->write(previous, destination, written);
      written += strings->length(previous);
      if (written < destination.size()) destination[written] = remembered;
      written += 1;
    }
    if (next == kDecoderrestart) {
      width = kFirstwidth;
      next = kFirstentry;
      if (reader.more() && !startagain()) return 0;
      continue;
    }
    strings->add(next, previous, remembered);
    if ((1u << width) == next + 2) ++width;
    ++next;
    previous = code;
  }
  return static_cast<unsigned long>(std::min(written, destination.size()));
}

}  // namespace

unsigned long Compress(const void* source, unsigned long sourcesize, void* destination, unsigned long destinationsize) {
  if (!source || !destination || sourcesize == 0 || destinationsize <= COMPRESS_HEADERSIZE) return 0;
  auto dictionary = std::make_unique<Dictionary>();
  const std::span input(static_cast<const uint8_t*>(source), sourcesize);
  const std::span output(static_cast<uint8_t*>(destination), destinationsize);
  Store<uint32_t>(output.data(), COMPRESS_MAGIC);
  Store<uint32_t>(output.data() + 4, uint32_t(sourcesize));
  Codewriter writer(output.subspan(COMPRESS_HEADERSIZE));

  int width = kFirstwidth;
  uint32_t next = kFirstentry;
  uint32_t current = input[0];
  for (const uint8_t byte : input.subspan(1)) {
    if (const uint32_t child = dictionary->child(current, byte); child != Dictionary::kNone) {
      current = child;
      continue;
    }
    writer.put(current, width);
    const uint32_t given = next++;
    dictionary->add(current, byte, given);
    if (given + 1 == 1u << width) ++width;
    if (given == kLastentry) {
      dictionary->restart();
      next = kFirstentry;
      width = kFirstwidth;
    }
    current = byte;
    if (!writer.ok()) return 0;
  }
  writer.put(current, width);
  writer.flush();
  return writer.ok() ? static_cast<unsigned long>(COMPRESS_HEADERSIZE + writer.written()) : 0;
}

unsigned long Decompress(const void* packed, unsigned long packedsize, void* destination,
                         unsigned long destinationsize) {
  if (!packed || !destination || packedsize <= COMPRESS_HEADERSIZE || destinationsize == 0) return 0;
  const Byteview bytes(static_cast<const uint8_t*>(packed), packedsize);
  Bytereader header(bytes);
  if (header.u32() != COMPRESS_MAGIC || destinationsize < header.u32()) return 0;
  return Decodestream(bytes.subspan(COMPRESS_HEADERSIZE),
                      std::span(static_cast<uint8_t*>(destination), destinationsize));
}

unsigned long Getoriginaldatasize(const void* packed, unsigned long packedsize) {
  if (!packed || packedsize <= COMPRESS_HEADERSIZE) return 0;
  Bytereader header(Byteview(static_cast<const uint8_t*>(packed), COMPRESS_HEADERSIZE));
  if (header.u32() != COMPRESS_MAGIC) return 0;
  return header.u32();
}
