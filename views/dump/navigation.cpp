#include "views/dump/navigation.h"

#include <algorithm>
#include <array>

#include "base/buffer.h"
#include "base/flags.h"
#include "engine/settings/options.h"
#include "karveth/memory.h"
#include "views/dump/dumptype.h"

namespace {

constexpr int kDisasmstep = 127;      // the most commands that one disassembler walk steps
constexpr int kRememberedlines = 16;  // line starts kept while looking for an address in a walked view
constexpr int kDisasmbytesperrow = 16;

// MulDiv of the 32-bit API: a * b / c rounded, -1 for c = 0.
int64_t Muldiv(int64_t a, int64_t b, int64_t c) {
  if (c == 0) return -1;
  const int64_t product = a * b;
  return (product + (product >= 0 ? c / 2 : -c / 2)) / c;
}

uint32_t Kind(const Dumpdescriptor& d) { return Dumpkind(d.dumptype); }
bool Walked(const Dumpdescriptor& d) { return !Isfixedkind(Kind(d)); }
bool Showsbackup(const Dumpdescriptor& d) { return Hasflag(d.dumptype, DUMPTYPE_BACKUP) && d.backup; }
uint32_t Blockend(const Dumpdescriptor& d) { return static_cast<uint32_t>(std::min<uint64_t>(Dumpend(d), UINT32_MAX)); }
// Bytes that a file dump walks in; NULL for memory, which the walkers read themselves.
const uint8_t* Walkcopy(const Dumpdescriptor& d) { return d.filecopy; }
int Useanalysis(const Dumpdescriptor& d) { return d.threadid != 0 && !d.filecopy; }

uint32_t Clampto(const Dumpdescriptor& d, int64_t address) {
  return static_cast<uint32_t>(std::clamp<int64_t>(address, d.base, static_cast<int64_t>(Dumpend(d))));
}

uint32_t Commandsforward(const Dumpdescriptor& d, uint32_t address, int count) {
  for (; count > 0; count -= kDisasmstep) {
    const uint32_t next =
        Disassembleforward(Walkcopy(d), d.base, d.size, address, std::min(count, kDisasmstep), Useanalysis(d));
    if (next <= address) break;
    address = next;
  }
  return address;
}

uint32_t Commandsback(const Dumpdescriptor& d, uint32_t address, int count) {
  for (; count > 0; count -= kDisasmstep) {
    const uint32_t previous =
        Disassembleback(Walkcopy(d), d.base, d.size, address, std::min(count, kDisasmstep), Useanalysis(d));
    if (previous >= address) break;
    address = previous;
  }
  return address;
}

bool Setfirst(Dumpdescriptor& d, uint32_t first) {
  if (first == d.firstaddr) return false;
  d.firstaddr = first;
  return true;
}

int Answer(Dumpdescriptor& d, uint32_t first) { return Setfirst(d, first) ? Dumpscrollposition(d) : -1; }

// The last line that starts a whole line of a fixed kind, on the grid of firstaddr; never below base.
uint32_t Lastfixedline(const Dumpdescriptor& d) {
  const int64_t last = static_cast<int64_t>(Dumpend(d)) - Dumplinestep(d.dumptype);
  return static_cast<uint32_t>(std::max<int64_t>(last, d.base));
}

uint32_t Lastwalkedline(const Dumpdescriptor& d) { return Dumplinesback(d, Blockend(d), 1); }

int Scrollfixed(Dumpdescriptor& d, unsigned message, int rows) {
  const int64_t step = Dumplinestep(d.dumptype);
  const int64_t first = d.firstaddr;
  const int64_t end = static_cast<int64_t>(Dumpend(d));
  if (message == TWM_MOVE && rows == TWM_MOVEFIRST) return Answer(d, d.base);
  if (message == TWM_MOVE && rows == TWM_MOVELAST) return Answer(d, Lastfixedline(d));
  const bool bybytes = message == TWM_ALTSCROLL;
  const int64_t unit = bybytes ? 1 : step;
  if (rows < 0) return Answer(d, static_cast<uint32_t>(std::max<int64_t>(first + rows * unit, d.base)));
  if (bybytes) return Answer(d, static_cast<uint32_t>(std::clamp<int64_t>(first + rows, d.base, end - 1)));
  const int64_t wholelines = (end - first) / step;
  if (wholelines < 2) return -1;
  return Answer(d, static_cast<uint32_t>(first + std::min<int64_t>(rows, wholelines - 1) * step));
}

int Scrollwalked(Dumpdescriptor& d, unsigned message, int rows) {
  if (message == TWM_MOVE && rows == TWM_MOVEFIRST) return Answer(d, d.base);
  const uint32_t last = Lastwalkedline(d);
  if (message == TWM_MOVE && rows == TWM_MOVELAST) return Answer(d, last);
  if (rows < 0) return Answer(d, Dumplinesback(d, d.firstaddr, -rows));
  const uint32_t next = Dumplinesforward(d, d.firstaddr, rows);
  return Answer(d, next >= Blockend(d) ? last : next);
}

}  // namespace

uint64_t Dumpend(const Dumpdescriptor& d) { return uint64_t{d.base} + d.size; }

uint32_t Dumplinesforward(const Dumpdescriptor& d, uint32_t address, int count) {
  if (count <= 0) return address;
  switch (Kind(d)) {
    case DUMPTYPE_DISASM: return Commandsforward(d, address, count);
    case DUMPTYPE_SPECIAL: return Dumpitemforward(Walkcopy(d), d.base, d.size, address, count, d.decoder);
    default: return Clampto(d, int64_t{address} + int64_t{count} * Dumplinestep(d.dumptype));
  }
}

uint32_t Dumplinesback(const Dumpdescriptor& d, uint32_t address, int count) {
  if (count <= 0) return address;
  switch (Kind(d)) {
    case DUMPTYPE_DISASM: return Commandsback(d, address, count);
    case DUMPTYPE_SPECIAL: return Dumpitemback(Walkcopy(d), d.base, d.size, address, count, d.decoder);
    default: return Clampto(d, int64_t{address} - int64_t{count} * Dumplinestep(d.dumptype));
  }
}

uint32_t Dumprowaddress(const Dumpdescriptor& d, int row) {
  if (Walked(d)) return Dumplinesforward(d, d.firstaddr, row);
  return Clampto(d, int64_t{d.firstaddr} + int64_t{row} * Dumplinestep(d.dumptype));
}

int Dumpscrollposition(const Dumpdescriptor& d) {
  const uint32_t step = Dumplinestep(d.dumptype);
  const uint32_t offset = d.firstaddr - d.base;
  const uint32_t linestep = !Walked(d) && offset % step == 0 ? step : 0;
  const int64_t position = Muldiv(offset, TABLE_THUMBRANGE, int64_t{d.size} - linestep);
  return static_cast<int>(std::clamp<int64_t>(position, 0, TABLE_THUMBRANGE));
}

int Scrolldump(Dumpdescriptor& d, unsigned message, int rows) {
  if (d.size == 0) return 0;
  if (rows == 0) return Dumpscrollposition(d);
  if (message == TWM_ALTSCROLL || !Walked(d)) return Scrollfixed(d, message, rows);
  return Scrollwalked(d, message, rows);
}

int Thumbdump(Dumpdescriptor& d, int thumb) {
  if (d.size == 0) return 0;
  const int64_t end = static_cast<int64_t>(Dumpend(d));
  if (Walked(d)) {
    const int64_t at = std::min<int64_t>(d.base + Muldiv(d.size, thumb, TABLE_THUMBRANGE), end);
    return Answer(d, Dumplinesback(d, static_cast<uint32_t>(at), 1));
  }
  const int64_t step = Dumplinestep(d.dumptype);
  const int64_t phase = thumb == 0 ? 0 : (d.firstaddr - d.base) % step;
  const int64_t line = Muldiv(int64_t{d.size} - (phase ? 0 : step), thumb, TABLE_THUMBRANGE);
  int64_t address = d.base + std::max<int64_t>(line, 0) / step * step + phase;
  address = std::min(address, end - step + phase);
  return Answer(d, static_cast<uint32_t>(std::max<int64_t>(address, d.base)));
}

namespace {

// The bytes that a click at a character of a column selects in a line of a fixed kind: offset in the line and length.
struct Clickeditem {
  uint32_t offset;
  uint32_t length;
};

Clickeditem Clickeditemof(const Dumpdescriptor& d, int column, int character) {
  const uint32_t kind = Kind(d);
  const uint32_t n = std::max<uint32_t>(Dumpitemcount(d.dumptype), 1);
  const uint32_t s = std::max<uint32_t>(Dumpitemsize(d.dumptype), 1);
  if (Isaddresskind(kind)) return {0, 4};
  const uint32_t position = static_cast<uint32_t>(std::max(character, 0));
  uint32_t index = 0;
  uint32_t length = s;
  switch (kind) {
    case DUMPTYPE_HEXASCII:
    case DUMPTYPE_HEXUNICODE:
      if (column == 1) {
        index = position / 3;
      } else if (column == 2 && kind == DUMPTYPE_HEXASCII) {
        index = position;
      } else if (column == 2) {  // UTF-16 characters of two bytes
        return {std::min(position, n / 2 - std::min(n / 2, 1u)) * 2, 2};
      }
      break;
    case DUMPTYPE_ASCII:
    case DUMPTYPE_UNICODE: index = column == 1 ? position : 0; break;
    default: index = column == 1 ? position / static_cast<uint32_t>(std::max(d.itemwidth, 1)) : 0; break;
  }
  return {std::min(index, n - 1) * s, length};
}

bool Setselection(Dumpdescriptor& d, uint64_t start, uint64_t end) {
  const uint64_t blockend = Dumpend(d);
  const uint32_t first = static_cast<uint32_t>(std::min(start, blockend));
  const uint32_t last = static_cast<uint32_t>(std::min(end, blockend));
  const bool changed = first != d.selstart || last != d.selend;
  d.selstart = first;
  d.selend = last;
  return changed;
}

}  // namespace

int Clickdump(Dumpdescriptor& d, bool shift, uint32_t place, int row) {
  if (d.size == 0 || Showsbackup(d)) return 0;
  const int column = static_cast<int>(place >> 16);
  const int character = static_cast<int>(place & 0xFFFF);
  uint64_t start = 0;
  uint64_t end = 0;
  if (Walked(d)) {
    start = Dumprowaddress(d, row);
    end = Dumplinesforward(d, static_cast<uint32_t>(start), 1);
    if (!shift)
      d.selanchor = static_cast<uint32_t>(start);
    else if (start >= d.selanchor)
      start = d.selanchor;
    else
      end = Dumplinesforward(d, d.selanchor, 1);
  } else {
    if (column == 0 && !Isaddresskind(Kind(d))) return shift ? 0 : -1;
    const Clickeditem item = Clickeditemof(d, column, character);
    start = uint64_t{d.firstaddr} + uint64_t(std::max(row, 0)) * Dumplinestep(d.dumptype) + item.offset;
    end = start + item.length;
    if (!shift) {
      d.selanchor = static_cast<uint32_t>(std::min(start, Dumpend(d)));
    } else if (start >= d.selanchor) {
      start = d.selanchor;
    } else {
      end = uint64_t{d.selanchor} + item.length;
    }
  }
  return Setselection(d, start, end) ? 1 : 0;
}

int Followdump(Dumpdescriptor& d, uint32_t place, int row) {
  if (place > 0xFFFF) return 0;
  const uint32_t line = Dumprowaddress(d, row);
  if (d.relbase == line) {
    d.relbase = 0;
  } else {
    d.relbase = line;
    std::fill(std::begin(d.relname), std::end(d.relname), '\0');
    d.relname[0] = '$';
  }
  return 1;
}

// ---- Structure items -----------------------------------------------------------------------------------------------

namespace {

// While the walkers decode debuggee memory, the start of the block is lent as a local copy so that the decoder does
// not read the debuggee item by item.
class Lentblock {
 public:
  Lentblock(const uint8_t* copy, uint32_t base, uint32_t size, Dumpdecoder* decoder) {
    if (copy) return;
    const uint32_t largest = std::min(decoder(nullptr, 0, 0, 0, nullptr, DUMPDECODE_BOUNDS), size);
    if (largest == 0) return;
    Bytebuffer bytes(largest);
    if (!bytes || Readmemory(bytes.data(), base, largest, MEMMODE_USER | MEMMODE_SILENT) != largest) return;
    bytes_ = std::move(bytes);
    Havecopyofmemory(bytes_.data(), base, largest);
  }
  ~Lentblock() {
    if (bytes_) Havecopyofmemory(nullptr, 0, 0);
  }
  Lentblock(const Lentblock&) = delete;
  Lentblock& operator=(const Lentblock&) = delete;

 private:
  Bytebuffer bytes_;
};

}  // namespace

extern "C" uint32_t Dumpitemback(const uint8_t* copy, uint32_t base, uint32_t size, uint32_t address, int count,
                                 Dumpdecoder* decoder) {
  count = std::max(count, 0);
  const uint64_t end = uint64_t{base} + size;
  address = static_cast<uint32_t>(std::min<uint64_t>(address, end));
  if (uint64_t{base} + static_cast<uint32_t>(count) >= address) return base;
  if (!decoder) return address - static_cast<uint32_t>(count);
  Lentblock lent(copy, base, size, decoder);
  Disasmresult result{};
  uint32_t start = address;
  if (address < end) {
    decoder(copy, base, size, address, &result, DUMPDECODE_BOUNDS);
    start = std::clamp(result.address, base, address);
    if (start != address) --count;
  }
  for (; count > 0 && start > base; --count) {
    decoder(copy, base, size, start - 1, &result, DUMPDECODE_BOUNDS);
    start = std::clamp(result.address, base, start - 1);
  }
  return std::max(start, base);
}

extern "C" uint32_t Dumpitemforward(const uint8_t* copy, uint32_t base, uint32_t size, uint32_t address, int count,
                                    Dumpdecoder* decoder) {
  count = std::max(count, 0);
  const uint64_t end = uint64_t{base} + size;
  address = std::max(address, base);
  if (uint64_t{address} + static_cast<uint32_t>(count) > end) return static_cast<uint32_t>(end);
  if (count == 0) return address;
  if (!decoder) return address + static_cast<uint32_t>(count);
  Lentblock lent(copy, base, size, decoder);
  Disasmresult result{};
  uint64_t at = address;
  for (; count > 0 && at < end; --count) {
    const uint32_t length = decoder(copy, base, size, static_cast<uint32_t>(at), &result, DUMPDECODE_BOUNDS);
    at += std::max<uint32_t>(length, 1);
  }
  return static_cast<uint32_t>(std::min(at, end));
}

// ---- Scrolling to an address ---------------------------------------------------------------------------------------

namespace {

uint32_t Alignwalked(const Dumpdescriptor& d, uint32_t address) {
  if (Kind(d) == DUMPTYPE_SPECIAL) return Dumpitemback(Walkcopy(d), d.base, d.size, address, 0, d.decoder);
  uint32_t start = Commandsback(d, address, 1);
  for (;;) {
    const uint32_t next = Commandsforward(d, start, 1);
    if (next <= start || next > address) return start;
    start = next;
  }
}

uint32_t Alignfixed(const Dumpdescriptor& d, uint32_t address, uint32_t itemsize) {
  const int64_t difference = (int64_t{address} - d.firstaddr) % itemsize;
  const int64_t offset = difference < 0 ? difference + itemsize : difference;
  return address - offset >= d.base ? static_cast<uint32_t>(address - offset) : address;
}

// Fixed kinds: the view moves as little as shows the item.
bool Showfixed(Dumpdescriptor& d, uint32_t r, uint32_t itemsize, int flags, int rows) {
  const uint64_t step = Dumplinestep(d.dumptype);
  const uint32_t before = d.firstaddr;
  if (rows > 0 && r > d.firstaddr) {
    if (Hasflag(flags, DUMPSCROLL_EXACT) && (r - d.firstaddr) % itemsize != 0) {
      d.firstaddr = r;
    } else if (uint64_t{r} + itemsize > d.firstaddr + step * rows) {
      d.firstaddr += static_cast<uint32_t>(step);
      if (uint64_t{r} + itemsize > d.firstaddr + step * rows) d.firstaddr = r;
    }
  } else {
    d.firstaddr = r;
  }
  return d.firstaddr != before;
}

// How many lines to move down when r is found on visible row `row` (rows = just below the view).
int Linestomove(int row, int rows) {
  if (gLinesaftereip > 0 && row < rows) {
    const int follow = std::min(int{gLinesaftereip}, rows / 2 + 1);
    return std::max(row + follow - (rows - 1), 0);
  }
  const int lastwanted = rows > 10 ? rows - 3 : rows >= 5 ? rows - 2 : rows - 1;
  return row > lastwanted ? row - lastwanted : 0;
}

// Walked kinds: the line starts are stepped from firstaddr to find r.
bool Showwalked(Dumpdescriptor& d, uint32_t r, int rows) {
  const uint32_t before = d.firstaddr;
  if (rows <= 0 || r < d.firstaddr || rows < 2 || r - d.firstaddr > uint64_t{kDisasmbytesperrow} * rows) {
    d.firstaddr = r;
    return d.firstaddr != before;
  }
  std::array<uint32_t, kRememberedlines + 1> starts{};  // starts[i]: the start of row i
  starts[0] = d.firstaddr;
  uint32_t at = d.firstaddr;
  for (int row = 0; row <= rows; ++row) {
    if (row <= kRememberedlines) starts[static_cast<size_t>(row)] = at;
    if (at == r) {
      const int down = Linestomove(row, rows);
      if (down > 0 && down <= kRememberedlines) d.firstaddr = starts[static_cast<size_t>(down)];
      return d.firstaddr != before;
    }
    if (at > r) break;  // r lies inside a command: it becomes the first line
    const uint32_t next = Dumplinesforward(d, at, 1);
    if (next <= at) break;
    at = next;
  }
  d.firstaddr = r;
  return d.firstaddr != before;
}

void Centre(Dumpdescriptor& d, uint32_t r, int rows) {
  const uint32_t candidate = Dumplinesback(d, r, rows / 2);
  uint32_t at = candidate;
  for (int i = 0; i < rows / 2 && at < r; ++i) {
    const uint32_t next = Dumplinesforward(d, at, 1);
    if (next <= at) break;
    at = next;
  }
  if (at == r) d.firstaddr = candidate;
}

}  // namespace

uint32_t Scrolldumpinrows(Dumpdescriptor* dump, uint32_t address, int flags, int rows) {
  if (!dump) return 0;
  Dumpdescriptor& d = *dump;
  if (address < d.base || address >= Dumpend(d)) return 0;
  const uint32_t kind = Kind(d);
  const uint32_t itemsize =
      kind == DUMPTYPE_ADDRASCII || kind == DUMPTYPE_ADDRUNICODE ? 4 : std::max<uint32_t>(Dumpitemsize(d.dumptype), 1);
  uint32_t r = address;
  if (!Hasflag(flags, DUMPSCROLL_EXACT)) {
    r = Walked(d) ? Alignwalked(d, address) : Alignfixed(d, address, itemsize);
  } else if (flags == DUMPSCROLL_EXACT && !Walked(d)) {
    d.firstaddr = r;
    return r;
  }
  const bool moved = Walked(d) ? Showwalked(d, r, rows) : Showfixed(d, r, itemsize, flags, rows);
  if (rows > 2 && Hasflag(flags, DUMPSCROLL_CENTRE) && moved && gCenterfollowed) Centre(d, r, rows);
  return r;
}
