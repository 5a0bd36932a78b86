// Walking a memory block by whole commands, backwards and forwards, by the analysis map where it is reliable and by
// the disassembler where it is not.
#include <algorithm>
#include <array>

#include "base/buffer.h"
#include "codec/walk/mapbytes.h"
#include "karveth/disasm.h"
#include "karveth/memory.h"
#include "karveth/modules.h"

namespace {

constexpr int kMaxcount = 127;
constexpr uint32_t kCommandbytes = 16;
constexpr uint32_t kWindowextra = 48;
constexpr uint32_t kSilentread = MEMMODE_USER | MEMMODE_SILENT;

enum Mapclass { MAP_UNRELIABLE, MAP_DATASTART, MAP_COMMANDSTART, MAP_DATAMORE, MAP_COMMANDMORE };

Mapclass Classify(uint8_t byte) {
  const int type = byte & ANA_TYPEMASK;
  if (type == ANA_BYTE || type == ANA_WORD || (type >= ANA_DWORD && type <= ANA_PACKED16) || type == ANA_INDEXBYTE)
    return MAP_DATASTART;
  if (Iscommandstart(byte)) return MAP_COMMANDSTART;
  if (type == ANA_DATACONT) return MAP_DATAMORE;
  if (type == ANA_CODECONT) return MAP_COMMANDMORE;
  return MAP_UNRELIABLE;
}

// The analysis bytes of `address` .. `address + size - 1` when the map covers them all, else NULL.
const uint8_t* Mapcovering(uint32_t address, uint32_t size) {
  uint32_t left = 0;
  const uint8_t* map = Finddecode(address, &left);
  return map && left >= size ? map : nullptr;
}

}  // namespace

uint32_t Disassembleback(const uint8_t* copy, uint32_t base, uint32_t size, uint32_t address, int count,
                         int useanalysis) {
  count = std::clamp(count, 0, kMaxcount);
  const uint32_t end = base + size;
  if (address > end) address = end;
  if (count == 0) return address;
  if (base + static_cast<uint32_t>(count) >= address) return base;
  const uint32_t want = static_cast<uint32_t>(count) * kCommandbytes + kWindowextra;
  const uint32_t start = address - base > want ? address - want : base;
  const uint32_t window = address - start;
  const uint8_t* map = useanalysis ? Mapcovering(start, window) : nullptr;
  if (map) {
    int found = 0;
    for (uint32_t offset = window; offset-- > 0;) {
      const Mapclass kind = Classify(map[offset]);
      if (kind == MAP_UNRELIABLE) break;
      if (kind == MAP_DATASTART || kind == MAP_COMMANDSTART) {
        if (++found == count) return start + offset;
      }
    }
  }
  Bytebuffer local;
  const uint8_t* bytes = copy ? copy + (start - base) : nullptr;
  if (!bytes) {
    if (!local.resize(window) || Readmemory(local.data(), start, window, kSilentread) != window)
      return address - static_cast<uint32_t>(count);
    bytes = local.data();
  }
  std::array<uint32_t, 128> ring{};
  uint32_t steps = 0;
  uint32_t offset = 0;
  Disasmresult result;
  while (offset < window) {
    ring[steps % ring.size()] = start + offset;
    steps++;
    const uint32_t length = Disasm(bytes + offset, window - offset, start + offset, map ? map + offset : nullptr,
                                   &result, DISASMMODE_LENGTH, 0);
    offset += std::max<uint32_t>(length, 1);
  }
  if (steps < static_cast<uint32_t>(count)) return start;
  return ring[(steps - static_cast<uint32_t>(count)) % ring.size()];
}

uint32_t Disassembleforward(const uint8_t* copy, uint32_t base, uint32_t size, uint32_t address, int count,
                            int useanalysis) {
  const uint32_t end = base + size;
  if (address < base) address = base;
  if (address >= end) return end;
  if (count <= 0) return address;
  count = std::min(count, 128);
  const uint32_t mapstart = address;
  const uint8_t* map = useanalysis ? Mapcovering(address, end - address) : nullptr;
  Bytebuffer local;
  uint32_t bufferstart = 0, bufferlength = 0;
  Disasmresult result;
  for (int done = 0; done < count && address < end; done++) {
    const Mapclass at = map ? Classify(map[address - mapstart]) : MAP_UNRELIABLE;
    if (at == MAP_DATASTART || at == MAP_COMMANDSTART) {
      const Mapclass more = at == MAP_DATASTART ? MAP_DATAMORE : MAP_COMMANDMORE;
      address++;
      while (address < end && Classify(map[address - mapstart]) == more) address++;
      continue;
    }
    const uint8_t* bytes;
    uint32_t available;
    if (copy) {
      bytes = copy + (address - base);
      available = end - address;
    } else {
      if (address < bufferstart || address + kCommandbytes > bufferstart + bufferlength) {
        const uint32_t want = std::min<uint32_t>(static_cast<uint32_t>(count) * kCommandbytes, end - address);
        bufferstart = address;
        bufferlength = want;
        if (!local.resize(want) || Readmemory(local.data(), address, want, kSilentread) != want)
          return std::min(end, address + static_cast<uint32_t>(count - done));
      }
      bytes = local.data() + (address - bufferstart);
      available = bufferstart + bufferlength - address;
    }
    const uint32_t length = Disasm(bytes, available, address, nullptr, &result, DISASMMODE_LENGTH, 0);
    address += std::max<uint32_t>(length, 1);
  }
  return std::min(address, end);
}
