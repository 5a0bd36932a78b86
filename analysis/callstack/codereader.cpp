#include "analysis/callstack/codereader.h"

#include <algorithm>
#include <cstring>

#include "karveth/memory.h"

const Codereader::Block* Codereader::Blockof(uint32_t address) const {
  for (const Block& block : blocks_)
    if (address - block.base < block.size) return &block;
  return nullptr;
}

Fetch Codereader::Useblock(uint32_t address, const Block*& block) {
  block = Blockof(address);
  if (block) return Fetch::ok;
  const Memoryblock* memory = Findmemory(address);
  if (!memory || memory->size == 0) return Fetch::failed;
  if (static_cast<int>(blocks_.size()) >= maxblocks_) return Fetch::outside;
  blocks_.push_back({memory->base, memory->size});
  block = &blocks_.back();
  return Fetch::ok;
}

const Codereader::Page* Codereader::Pageat(uint32_t page) {
  if (const auto found = pages_.find(page); found != pages_.end()) return found->second.get();
  if (unreadable_.contains(page)) return nullptr;
  auto copy = std::make_unique<Page>();
  // Planted breakpoints are read as the bytes they replace.
  if (Readmemory(copy->data(), page, kPage, MEMMODE_USER | MEMMODE_SILENT) != kPage) {
    unreadable_.insert(page);
    return nullptr;
  }
  return pages_.emplace(page, std::move(copy)).first->second.get();
}

Fetch Codereader::Read(uint32_t address, uint8_t* bytes, uint32_t& got) {
  got = 0;
  const Block* block = nullptr;
  if (const Fetch fetch = Useblock(address, block); fetch != Fetch::ok) return fetch;
  const uint32_t wanted = std::min<uint32_t>(16, block->base + block->size - address);
  while (got < wanted) {
    const uint32_t at = address + got;
    const Page* page = Pageat(at & ~(kPage - 1));
    if (!page) return got > 0 ? Fetch::ok : Fetch::failed;
    const uint32_t offset = at & (kPage - 1);
    const uint32_t take = std::min(wanted - got, kPage - offset);
    std::memcpy(bytes + got, page->data() + offset, take);
    got += take;
  }
  return Fetch::ok;
}

bool Codereader::Dword(uint32_t address, uint32_t& value) {
  const Block* block = Blockof(address);
  if (!block || block->base + block->size - address < 4) return false;
  uint8_t bytes[16];
  uint32_t got = 0;
  if (Read(address, bytes, got) != Fetch::ok || got < 4) return false;
  std::memcpy(&value, bytes, 4);
  return true;
}

bool Codereader::Sameblock(uint32_t first, uint32_t second) const {
  const Block* block = Blockof(first);
  return block && second - block->base < block->size;
}
