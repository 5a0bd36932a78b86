#include "analysis/references/collect.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>

#include "analysis/callpairs/callpairs.h"
#include "engine/session/session.h"
#include "karveth/analysis.h"
#include "karveth/disasm.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/names.h"
#include "karveth/session.h"

namespace {

bool Beginswith(const char* text, const char* prefix) {
  for (; *prefix != 0; text++, prefix++)
    if (*text == 0 || (*text | 0x20) != (*prefix | 0x20)) return false;
  return true;
}

bool Iscommandstart(const uint8_t* decode, uint32_t offset) {
  return decode != nullptr && (decode[offset] & ANA_TYPEMASK) >= ANA_COMMAND;
}

// Reports the scan's progress about a hundred times, never more often than every 8192 bytes. The per mille is
// computed in 64 bits: offset x 1000 does not fit 32 bits above 4 MB.
class Progressreport {
 public:
  Progressreport(uint32_t size, const char* text) : size_(size), step_(std::max<uint32_t>(size / 100, 8192)), text_(text) {}
  ~Progressreport() { Progress(0, "%s", ""); }
  Progressreport(const Progressreport&) = delete;
  Progressreport& operator=(const Progressreport&) = delete;
  void At(uint32_t offset) {
    if (offset < next_) return;
    next_ = offset + step_;
    Progress(static_cast<int>(uint64_t{offset} * 1000 / size_), "%s", text_);
  }

 private:
  uint32_t size_;
  uint32_t step_;
  uint32_t next_ = 0;
  const char* text_;
};

uint32_t Decode(const Scanblock& block, uint32_t offset, Disasmresult& result, int mode) {
  const uint32_t length =
      Disasm(block.copy + offset, block.size - offset, block.base + offset,
             block.decode != nullptr ? block.decode + offset : nullptr, &result, mode, 0);
  return length == 0 ? 1 : length;
}

void Passreferences(const Scanblock& block, uint32_t rangestart, uint32_t rangeend, Sorteddata* table,
                    uint32_t origin, const char* text) {
  const uint32_t low = rangestart == 0 ? 1 : rangestart;
  auto inside = [&](uint32_t value) { return value >= low && (rangeend == 0 || value < rangeend); };
  Progressreport progress(block.size, text);
  Disasmresult result;
  for (uint32_t offset = 0; offset < block.size;) {
    progress.At(offset);
    std::memset(&result, 0, offsetof(Disasmresult, operands));
    const uint32_t length = Decode(block, offset, result, DISASMMODE_TYPES);
    if (result.error == DISASMERROR_NONE) {
      const bool hit = rangestart == 0 ? result.haszero != 0
                                       : inside(result.jumpconstant) || inside(result.addressconstant) ||
                                             inside(result.immediate);
      if (hit) Addfoundreference(table, block.base + offset, 1, origin, 0);
    }
    offset += length;
  }
}

}  // namespace

void Addfoundreference(Sorteddata* table, uint32_t address, uint32_t size, uint32_t origin, uint32_t destination) {
  Reference entry{address, size, REFTYPE_FOUND, destination};
  if (origin != 0 && address == origin) entry.type |= REFTYPE_ORIGIN;
  Addsorteddata(table, &entry);
}

void Scanreferences(const Scanblock& block, uint32_t rangestart, uint32_t rangeend, bool followthunk,
                    Sorteddata* table, uint32_t origin) {
  Passreferences(block, rangestart, rangeend, table, origin, "Searching for references");
  if (!followthunk || block.decode == nullptr || rangeend != rangestart + 1 || rangeend == 0) return;
  // Exactly one found entry: the origin, if any, does not count.
  const Reference* stub = nullptr;
  int found = 0;
  const auto* items = static_cast<const Reference*>(table->items);
  for (int i = 0; i < table->count; i++)
    if ((items[i].type & REFTYPE_FOUND) != 0) {
      stub = &items[i];
      found++;
    }
  if (found != 1) return;
  const uint32_t address = stub->address;
  const uint32_t offset = address - block.base;
  if (offset >= block.size || block.size - offset < 7) return;
  if (block.copy[offset] != 0xFF || block.copy[offset + 1] != 0x25 || !Iscommandstart(block.decode, offset)) return;
  char name[TEXTLEN] = {};
  char text[TEXTLEN + 64] = "Searching for references";
  if (Findname(rangestart, NAMETYPE_IMPORT, name) > 0)
    std::snprintf(text, sizeof text, "Searching for references to 'JMP [<&%.*s>]'", 220, name);
  Passreferences(block, address, address + 1, table, origin, text);
}

void Scanstrings(const Scanblock& block, Sorteddata* table, uint32_t origin) {
  Havecopyofmemory(block.copy, block.base, block.size);
  {
    Progressreport progress(block.size, "Searching for text strings");
    Disasmresult result;
    auto type = [&](uint32_t i) { return block.decode != nullptr ? block.decode[i] & ANA_TYPEMASK : 0; };
    for (uint32_t offset = 0; offset < block.size;) {
      progress.At(offset);
      if (type(offset) == ANA_ASCII) {
        Addfoundreference(table, block.base + offset, 1, origin, 0);
        uint32_t i = offset + 1;
        while (i < block.size && type(i) == ANA_DATACONT && block.copy[i] != 0) i++;
        if (i < block.size && type(i) == ANA_DATACONT) i++;
        offset = i;
      } else if (type(offset) == ANA_UNICODE && block.size - offset >= 2) {
        Addfoundreference(table, block.base + offset, 1, origin, 0);
        uint32_t i = offset + 2;
        auto continues = [&](uint32_t at) { return type(at) == ANA_DATACONT && type(at + 1) == ANA_DATACONT; };
        while (i + 1 < block.size && continues(i) && (block.copy[i] | block.copy[i + 1]) != 0) i += 2;
        if (i + 1 < block.size && continues(i)) i += 2;
        offset = std::min(i, block.size);
      } else {
        std::memset(&result, 0, offsetof(Disasmresult, operands));
        const uint32_t length = Decode(block, offset, result, DISASMMODE_COMMENTS);
        if (result.error == DISASMERROR_NONE &&
            (Beginswith(result.comment, "ASCII ") || Beginswith(result.comment, "UNICODE")))
          Addfoundreference(table, block.base + offset, 1, origin, 0);
        offset += length;
      }
    }
  }
  Havecopyofmemory(nullptr, 0, 0);
}

void Scandllcalls(const Scanblock& block, Sorteddata* table, uint32_t origin) {
  Havecopyofmemory(block.copy, block.base, block.size);
  {
    Progressreport progress(block.size, "Searching for calls");
    // Recent (destination, followed destination) pairs, newest first.
    std::array<std::pair<uint32_t, uint32_t>, 128> cache{};
    int cached = 0;
    Disasmresult result;
    for (uint32_t offset = 0; offset < block.size;) {
      progress.At(offset);
      if (block.decode != nullptr) {
        const uint8_t first = block.copy[offset];
        if (!Iscommandstart(block.decode, offset) || !(Isprefix(first) || first == 0xE8 || first == 0xFF)) {
          offset++;
          continue;
        }
      }
      std::memset(&result, 0, offsetof(Disasmresult, operands));
      const uint32_t length = Decode(block, offset, result, DISASMMODE_TYPES);
      const uint32_t address = block.base + offset;
      offset += length;
      if (result.error != DISASMERROR_NONE || (result.commandtype & CMDCLASS_MASK) != CMDCLASS_CALL) continue;
      uint32_t destination = result.destination;
      const Operandrecord& operand = result.operands[0];
      const bool absolute = std::all_of(std::begin(operand.scale), std::end(operand.scale), [](uint8_t s) { return s == 0; });
      if (destination == 0 && operand.type == OPTYPE_DWORD && absolute && operand.constant != 0 &&
          Readmemory(&destination, operand.constant, 4, MEMMODE_USER | MEMMODE_SILENT) != 4)
        destination = 0;
      if (destination == 0 && gCallpairs != nullptr) {
        const int index = Findcallsfrom(address);
        if (index < gCallpaircount && gCallpairs[index].caller == address && gCallpairs[index].callee != 0 &&
            gCallpairs[index].callee != 0xFFFFFFFF)
          destination = gCallpairs[index].callee;
      }
      if (destination == 0) continue;
      uint32_t followed = 0;
      int i = 0;
      while (i < cached && cache[i].first != destination) i++;
      if (i < cached) {
        followed = cache[i].second;
      } else {
        followed = Followcall(destination);
        std::move_backward(cache.begin(), cache.begin() + std::min(cached, 127), cache.begin() + std::min(cached, 127) + 1);
        cache[0] = {destination, followed};
        cached = std::min(cached + 1, 128);
      }
      if (followed - block.base >= block.size) Addfoundreference(table, address, 1, origin, followed);
    }
  }
  Havecopyofmemory(nullptr, 0, 0);
}

void Scancommands(const Dumpdescriptor& dump, const Scanblock& block, const Asmmodel* models, Sorteddata* table,
                  uint32_t origin) {
  const uint32_t end = block.base + block.size;
  for (uint32_t address = block.base; address < end && address >= block.base;) {
    const uint32_t offset = address - block.base;
    const uint32_t hit = Findcommandindump(&dump, block.copy + offset,
                                           block.decode != nullptr ? block.decode + offset : nullptr, models, address);
    if (hit == 0) break;
    Addfoundreference(table, hit, 1, origin, 0);
    const uint32_t next = Disassembleforward(block.copy, block.base, block.size, hit, 1, block.decode != nullptr);
    address = next > hit ? next : hit + 1;
  }
}

void Scansequences(const Dumpdescriptor& dump, const Scanblock& block, const Sequencerow* sequence, Sorteddata* table,
                   uint32_t origin) {
  const uint32_t end = block.base + block.size;
  for (uint32_t address = block.base; address < end && address >= block.base;) {
    const uint32_t offset = address - block.base;
    uint32_t stop = 0;
    const uint32_t hit = Findsequenceindump(&dump, block.copy + offset,
                                            block.decode != nullptr ? block.decode + offset : nullptr, sequence,
                                            address, &stop);
    if (hit == 0) break;
    Addfoundreference(table, hit, stop > hit ? stop - hit : 1, origin, 0);
    address = stop > hit ? stop : hit + 1;
  }
}

void Scannames(uint32_t base, uint32_t size, int nametype, Sorteddata* table, uint32_t origin) {
  char name[TEXTLEN];
  if (Findname(base, nametype, name) > 0) Addfoundreference(table, base, 1, origin, 0);
  for (uint32_t address = Findnextname(name); address != 0 && address - base < size; address = Findnextname(name))
    Addfoundreference(table, address, 1, origin, 0);
}

void Scanswitches(uint32_t rangestart, uint32_t rangeend, Sorteddata* table, uint32_t origin) {
  int index = Findsorteddataindex(&gSwitches, rangestart, rangeend);
  if (index < 0) return;
  const auto* switches = static_cast<const Switchdata*>(gSwitches.items);
  for (; index < gSwitches.count && switches[index].address < rangeend; index++)
    Addfoundreference(table, switches[index].address, 1, origin, 0);
}
