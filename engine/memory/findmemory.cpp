// The memory block of an address, through a one-entry cache that every change of the memory table invalidates.
#include "base/range.h"
#include "engine/memory/memorymap.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "karveth/memory.h"
#include "karveth/session.h"

namespace {

struct Foundblock {
  Memoryblock* block = nullptr;
  uint32_t version = 0;
};
Foundblock gFoundblock;

}  // namespace

Memoryblock* Findmemory(uint32_t address) {
  if (address == 0) {
    gFoundblock = {};
    return nullptr;
  }
  if (gMemorystale && !gSmartupdate) Listmemory();
  Memoryblock* block = gFoundblock.block;
  if (block && gFoundblock.version == gMemory.version && Range{block->base, block->size}.contains(address))
    return block;
  block = static_cast<Memoryblock*>(Findsorteddata(&gMemory, address));
  gFoundblock = {block, gMemory.version};
  return block;
}
