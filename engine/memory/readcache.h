// What lets reads of debuggee memory be answered without asking the debuggee: the copy of a block that a caller
// lends, the small-read cache that serves scattered short reads while a copy is lent, and the bytes of the last
// command read. None of them knows the debuggee; they only remember what they were given.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "base/buffer.h"
#include "base/range.h"
#include "karveth/memory.h"

// A caller's image of a stretch of debuggee memory.
class Lentcopy {
 public:
  void lend(const void* copy, uint32_t base, uint32_t size) {
    copy_ = static_cast<const uint8_t*>(copy);
    range_ = copy ? Range{base, size} : Range{};
  }
  bool lent() const { return copy_ != nullptr; }
  // Copies the range into `buffer` when the copy holds all of it.
  bool serve(void* buffer, Range range) const;

 private:
  const uint8_t* copy_ = nullptr;
  Range range_;
};

// Up to kCapacity reads of at most MEMORY_COMMANDSIZE bytes, found by their address. A read is served by an entry
// at the same address that holds at least as many bytes.
class Smallreadcache {
 public:
  static constexpr int kCapacity = 1024;

  // Allocates the cache once; without the memory it stays unused.
  bool create();
  bool exists() const { return static_cast<bool>(entries_); }
  // Gives the memory back; the cache is then unused until it is created again.
  void destroy();
  void clear();
  bool serve(void* buffer, uint32_t address, uint32_t size) const;
  // Remembers a read; nothing when the cache is full or the read is too long.
  void add(uint32_t address, std::span<const uint8_t> bytes);
  int count() const { return count_; }

 private:
  struct Entry {
    uint32_t address;
    uint32_t length;
    uint8_t bytes[MEMORY_COMMANDSIZE];
  };
  static constexpr int kSlots = 2 * kCapacity;  // open addressing, at most half full
  static constexpr int16_t kFree = -1;

  int slotof(uint32_t address) const;

  Buffer<Entry> entries_;
  std::array<int16_t, kSlots> slots_;
  int count_ = 0;
};

// The bytes around the last two short reads while the debuggee stands at an event. Handling a breakpoint reads the
// INT3 before EIP, the breakpoint's byte and the command there: one read of a few bytes answers all three, and the
// registers' read of the thread's data block does not push the code out. It remembers only what it was given and
// what was written through it; its owner enables it while the debuggee cannot run and clears it before the debuggee
// may, or keeps the code that a step cannot change.
class Stillwindow {
 public:
  static constexpr uint32_t kSize = 2 * MEMORY_COMMANDSIZE;

  void enable() { enabled_ = true; }
  // Forgets the bytes and stays off until enabled again.
  void disable() {
    enabled_ = false;
    clear();
  }
  // Stays off until enabled again, keeping only a window that holds all of `code` and lies inside `image`, and one
  // that was read from `field` on (that begins with it and holds all of it).
  void disablekeeping(Range code, Range image, Range field);
  bool enabled() const { return enabled_; }
  void clear() {
    for (Window& window : windows_) window.range = {};
  }
  // What to read in place of `range` so that the next short reads nearby are answered too: kSize bytes from its
  // start, cut at the end of its page (readability goes by pages), never less than `range` itself.
  static Range widened(Range range);
  void remember(uint32_t base, std::span<const uint8_t> bytes);
  bool serve(void* buffer, Range range) const;
  // A write that reached the debuggee: the bytes it covers are updated.
  void written(uint32_t base, std::span<const uint8_t> bytes);

 private:
  struct Window {
    Range range;
    uint8_t bytes[kSize] = {};
  };
  const Window* holding(Range range) const;

  bool enabled_ = false;
  std::array<Window, 2> windows_;
  int older_ = 0;  // the window that the next read replaces
};

// The bytes of the last command read.
struct Commandcache {
  uint32_t address = 0;  // 0: empty
  uint32_t length = 0;
  uint8_t bytes[MEMORY_COMMANDSIZE] = {};

  void clear() { address = length = 0; }
};

// The lengths worth trying for the command at an address, longest first: a whole command, else what remains of the
// page. Readability goes by whole pages, so a shorter read inside the same page cannot succeed where these fail.
std::array<uint32_t, 2> Commandreadlengths(uint32_t address);

// The range of `size` bytes at `address`, or nothing when it is empty or wraps past the top of memory.
std::optional<Range> Memoryrange(uint32_t address, uint32_t size);

// Whether the first and the last byte of a range lie in different pages.
constexpr bool Crossespage(Range range) { return range.base / MEMORY_PAGESIZE != (range.end() - 1) / MEMORY_PAGESIZE; }
