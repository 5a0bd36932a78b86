// The debuggee's code as the call-stack walker reads it: page by page on demand, from a bounded number of memory
// blocks, with a set of the commands already visited.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "codec/walk/codebytes.h"

enum class Fetch {
  ok,
  outside,  // the address lies in a further block than the reader may use: the path is dropped
  failed,   // the address lies in no block, or its page cannot be read: the whole walk ends
};

class Codereader {
 public:
  explicit Codereader(int maxblocks) : maxblocks_(maxblocks) {}

  // Copies up to 16 bytes from `address`, not past the end of its block; `got` receives how many.
  Fetch Read(uint32_t address, uint8_t* bytes, uint32_t& got);
  // The dword at an address of a block already in use; false when it is not readable there.
  bool Dword(uint32_t address, uint32_t& value);
  // The block that holds the address, when the reader uses it already.
  bool Sameblock(uint32_t first, uint32_t second) const;
  // How many blocks the reader uses so far; a Read that raises it began a fresh block.
  size_t Blockcount() const { return blocks_.size(); }

  // A command is visited once; a real INT3 counts as visited, as it ends every path that meets it.
  bool Visited(uint32_t address, uint8_t firstbyte) const { return firstbyte == kInt3 || visited_.contains(address); }
  void Visit(uint32_t address) { visited_.insert(address); }

 private:
  static constexpr uint32_t kPage = 0x1000;
  struct Block {
    uint32_t base;
    uint32_t size;
  };
  using Page = std::array<uint8_t, kPage>;

  const Block* Blockof(uint32_t address) const;
  Fetch Useblock(uint32_t address, const Block*& block);
  const Page* Pageat(uint32_t page);

  int maxblocks_;
  std::vector<Block> blocks_;
  std::unordered_map<uint32_t, std::unique_ptr<Page>> pages_;
  std::unordered_set<uint32_t> unreadable_;
  std::unordered_set<uint32_t> visited_;
};
