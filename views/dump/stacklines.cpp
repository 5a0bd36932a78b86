// The value and comment columns of the address kinds: stack frames, the SEH chain, call arguments, return addresses
// and what a dword points to.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/buffer.h"
#include "base/bytes.h"
#include "base/text.h"
#include "codec/codenames/codenames.h"
#include "codec/known/known.h"
#include "codec/walk/mapbytes.h"
#include "engine/settings/options.h"
#include "engine/startup/startup.h"
#include "karveth/analysis.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "views/dump/dump.h"
#include "views/dump/paintstate.h"

namespace {

constexpr uint32_t kNoseh = 0xFFFFFFFF;  // the link that ends the SEH chain
constexpr int kSehlimit = 512;           // links followed before the chain counts as circular
constexpr uint32_t kLongestcall = 8;     // bytes before a return address that can hold its CALL
constexpr int kFromroom = 32;            // characters that " from " and the caller need at least

// Offsets of a thread data block that the comment names.
enum Threaddataoffset : uint32_t {
  TDB_SEHCHAIN = 0x00,
  TDB_STACKTOP = 0x04,
  TDB_STACKBOTTOM = 0x08,
  TDB_THREADID = 0x24,  // NT platform only
  TDB_TLS = 0x2C,
  TDB_LASTERRORNT = 0x34,
  TDB_LASTERROR9X = 0x60,
};

// Return addresses already judged during this paint.
struct Retaddrcache {
  struct Entry {
    uint32_t value;
    uint32_t call;
    uint32_t destination;
  };
  std::vector<Entry> entries;
};
Retaddrcache gRetaddrs;

// The stack range Findstackframe read last during this paint.
struct Framebuffer {
  uint32_t start = 0;
  uint32_t size = 0;
  Bytebuffer bytes;
};
Framebuffer gFramebuffer;

uint32_t Paintretaddr(uint32_t value, uint32_t* destination);
uint32_t Stackframe(uint32_t address, uint32_t start, uint32_t size, uint32_t* nextframe, bool inpaint);

uint32_t Judgeretaddr(uint32_t value, uint32_t* destination) {
  *destination = 0;
  const Memoryblock* block = Findmemory(value);
  if (!block || value < block->base + 2 || value - block->base >= block->size) return 0;
  const uint32_t n = std::min(value - block->base, kLongestcall);
  uint8_t bytes[kLongestcall];
  if (Readmemory(bytes, value - n, n, MEMMODE_USER | MEMMODE_SILENT) != n) return 0;
  uint32_t left = 0;
  const uint8_t* analysis = Finddecode(value - n, &left);
  if (left < n) analysis = nullptr;
  static Disasmresult result;
  for (int k = static_cast<int>(n) - 2; k >= 0; --k) {
    if (analysis && !Iscommandstart(analysis[k])) continue;
    const uint32_t length = Disasm(bytes + k, n - k, value - n + k, nullptr, &result, DISASMMODE_COMMENTS, 0);
    if (length == n - k && result.error == DISASMERROR_NONE &&
        (static_cast<uint32_t>(result.commandtype) & CMDCLASS_MASK) == CMDCLASS_CALL) {
      *destination = result.destination;
      return value - n + static_cast<uint32_t>(k);
    }
  }
  return 0;
}

const Stackstate& Stack() { return gPaint.stack; }
Stackstate& Mutablestack() { return gPaint.stack; }

bool Haslivethread(const Dumpdescriptor& d) {
  return !Isfiledump(d) && d.threadid != 0 && gPaint.thread && gPaint.thread->registersvalid;
}
uint32_t Esp() { return gPaint.thread->registers.general[4]; }

uint32_t Linedword() {
  return static_cast<uint32_t>(Cached(gPaint.line) | Cached(gPaint.line + 1) << 8 | Cached(gPaint.line + 2) << 16 |
                               uint32_t{Cached(gPaint.line + 3)} << 24);
}
bool Wholedword() { return Incache(gPaint.line) && Incache(gPaint.line + 3); }

uint32_t Itemsize(const Dumpdescriptor& d) { return (d.dumptype & DUMPTYPE_KINDMASK) == DUMPTYPE_ADDRESS ? 4 : 1; }

bool Lineselected(const Dumpdescriptor& d) {
  return d.selstart < uint64_t{gPaint.line} + Itemsize(d) && gPaint.line < d.selend;
}

char Frameglyph(const Dumpdescriptor& d) {
  if (!Haslivethread(d) || gPaint.line < Esp() || !Inblock(d, Esp())) return GLYPH_NONE;
  Stackstate& s = Mutablestack();
  const uint32_t line = gPaint.line;
  if (s.framelimit != 0 && line < s.framelimit) {
    s.framestart = s.frameend = line;
    return GLYPH_OWNFRAME;
  }
  const uint32_t esp = Esp();
  const uint32_t base = d.base;
  char glyph = GLYPH_NONE;
  if (s.framestart < esp) s.framestart = Stackframe(line, esp, d.size - (esp - base), &s.frameend, true);
  if (s.frameend == line && s.frameend != s.framestart) glyph = GLYPH_END;
  if (s.frameend <= line && s.frameend >= base) {
    s.framestart = Stackframe(line, s.frameend, d.size - (s.frameend - base), &s.frameend, true);
    if (s.framestart < esp) s.framestart = s.frameend;
  }
  if (s.framestart == line && s.framestart != s.frameend)
    glyph = glyph == GLYPH_END ? GLYPH_JOIN : GLYPH_BEGIN;
  else if (s.framestart < line && line < s.frameend)
    glyph = GLYPH_INSIDE;
  return glyph;
}

const char* Threaddatacomment(uint32_t offset, char* buffer) {
  switch (offset) {
    case TDB_SEHCHAIN: return "(Pointer to SEH chain)";
    case TDB_STACKTOP: return "(Top of thread's stack)";
    case TDB_STACKBOTTOM: return "(Bottom of thread's stack)";
    case TDB_TLS: return "(Pointer to Thread Local Storage)";
    default: break;
  }
  const bool nt = gPlatform == PLATFORM_NT;
  if (offset == TDB_THREADID && nt) return "(Thread ID)";
  if ((nt && offset == TDB_LASTERRORNT) || (!nt && offset == TDB_LASTERROR9X)) {
    if (!Wholedword()) return "(Last error)";
    const char* name = Findcodename(CODESLOT_ERRORS, Linedword());
    if (!name) return "(Last error)";
    Formattext(std::span<char>(buffer, TEXTLEN), "(Last error = %s)", name);
    return buffer;
  }
  return nullptr;
}

// Where the line stands in the SEH chain: 0 none, 1 a record, 2 the handler slot after one.
int Sehplace(uint32_t line) {
  const Stackstate& s = Stack();
  for (const uint32_t record : s.seh) {
    if (record == line) return 1;
    if (record == line - 4) return 2;
  }
  if (s.sehtoolong && !s.sehflashed) {
    Mutablestack().sehflashed = true;
    Flash("Too long (recursive?) SEH chain");
  }
  return 0;
}

}  // namespace

namespace {

// During a paint the same dwords and the same stack range are judged again and again; the formatter's own calls go
// through these caches, which every paint empties. Other callers always judge afresh.
uint32_t Paintretaddr(uint32_t value, uint32_t* destination) {
  for (const Retaddrcache::Entry& entry : gRetaddrs.entries) {
    if (entry.value != value) continue;
    if (destination) *destination = entry.destination;
    return entry.call;
  }
  uint32_t called = 0;
  const uint32_t call = Judgeretaddr(value, &called);
  gRetaddrs.entries.push_back({value, call, called});
  if (destination) *destination = called;
  return call;
}

uint32_t Stackframe(uint32_t address, uint32_t start, uint32_t size, uint32_t* nextframe, bool inpaint) {
  const uint64_t end = uint64_t{start} + size;
  uint32_t ignored = 0;
  uint32_t& next = nextframe ? *nextframe : ignored;
  next = static_cast<uint32_t>(end);
  if (address < start || uint64_t{address} + 8 >= end) return static_cast<uint32_t>(end);
  Framebuffer local;
  Framebuffer& buffer = inpaint ? gFramebuffer : local;
  if (!buffer.bytes || buffer.start != start || buffer.size != size) {
    Bytebuffer bytes(size);
    if (!bytes) return static_cast<uint32_t>(end);
    if (Readmemory(bytes.data(), start, size, MEMMODE_USER | MEMMODE_SILENT) != size) return 0;
    buffer = {start, size, std::move(bytes)};
  }
  auto isreturn = [inpaint](uint32_t value) {
    uint32_t destination = 0;
    return (inpaint ? Paintretaddr(value, &destination) : Judgeretaddr(value, &destination)) != 0;
  };
  const uint8_t* stack = buffer.bytes.data();
  for (uint64_t p = start; p + 8 <= end; p += 4) {
    const uint32_t q = Load<uint32_t>(stack + (p - start));
    if (q <= p || uint64_t{q} + 8 > end) continue;
    if (!isreturn(Load<uint32_t>(stack + (p - start) + 4)) || !isreturn(Load<uint32_t>(stack + (q - start) + 4)))
      continue;
    if (q >= address) {
      next = q;
      return static_cast<uint32_t>(p);
    }
    p = q - 4;  // follow the chain
  }
  next = static_cast<uint32_t>(end);
  return static_cast<uint32_t>(end);
}

}  // namespace

extern "C" uint32_t Isretaddr(uint32_t value, uint32_t* destination) {
  uint32_t called = 0;
  const uint32_t call = Judgeretaddr(value, &called);
  if (destination) *destination = called;
  return call;
}

uint32_t Findstackframe(uint32_t address, uint32_t start, uint32_t size, uint32_t* nextframe) {
  return Stackframe(address, start, size, nextframe, false);
}

void Preparestack(const Dumpdescriptor& d) {
  Stackstate& s = Mutablestack();
  s.framestart = s.frameend = d.base;
  s.framelimit = 0;
  s.seh.clear();
  s.sehtoolong = s.sehflashed = false;
  gRetaddrs.entries.clear();
  gFramebuffer = {};
  const Memoryblock* block = Findmemory(d.base);
  s.threaddata = block && block->base == d.base && Hasflag(block->type, MEMBLOCKTYPE_THREADDATA);
  Initcalldecode(&s.call);
  if (!Haslivethread(d)) return;
  const Registers& r = gPaint.thread->registers;
  if (gShowdecodedargsinstack) Preparecalldecode(&s.call, r.eip, 0, r.general[4], 1);
  const uint32_t datablock = gPaint.thread->datablock;
  if (datablock == 0) return;
  uint32_t position = datablock;
  for (int reads = 0; reads < kSehlimit; ++reads) {
    uint32_t link = 0;
    position = Readmemory(&link, position, 4, MEMMODE_USER | MEMMODE_SILENT) == 4 ? link : kNoseh;
    if (position == kNoseh || uint64_t{position} + 4 >= d.firstaddr) break;
  }
  for (int links = 0; position != kNoseh; ++links) {
    if (links == kSehlimit) {
      s.sehtoolong = true;
      break;
    }
    s.seh.push_back(position);
    uint32_t link = 0;
    position = Readmemory(&link, position, 4, MEMMODE_USER | MEMMODE_SILENT) == 4 ? link : kNoseh;
  }
}

int Drawstackvalue(const Dumpdescriptor& d, char* text, char* mask, int* flags) {
  std::memset(mask, 0, TABLE_MAXCHARS);
  int length = 0;
  if (d.showframes) {
    text[length] = Frameglyph(d);
    mask[length++] = CHARATTR_GLYPH;
  }
  const uint32_t line = gPaint.line;
  const int digits = length;
  if (Wholedword()) {
    uint8_t changed = 0;
    for (uint32_t i = 0; i < 4; ++i) changed |= Changed(d, line + i) ? CHARATTR_HILITE : 0;
    Formattext(std::span<char>(text + length, 9), "%08X", Linedword());
    std::memset(mask + length, changed, 8);
    length += 8;
    for (uint32_t i = 0; i < 4; ++i) {
      if (!Dumpbyteinfixup(d, line + i)) continue;
      const int at = digits + static_cast<int>(3 - i) * 2;
      mask[at] = static_cast<char>(mask[at] | CHARATTR_UNDERLINE);
      mask[at + 1] = static_cast<char>(mask[at + 1] | CHARATTR_UNDERLINE);
    }
  } else if (Incache(line)) {
    std::memcpy(text + length, "       ?", 8);
    std::memset(mask + length, CHARATTR_GREY, 8);
    length += 8;
  }
  *flags = DRAWFLAG_MASK;
  if (Lineselected(d)) *flags |= DRAWFLAG_SELECTED;
  if (Haslivethread(d) && line < Esp() && Inblock(d, Esp())) *flags |= DRAWFLAG_GREY;
  for (uint32_t i = 0; i < Itemsize(d); ++i) {
    if (Changed(d, line + i)) *flags |= DRAWFLAG_HILITE;
  }
  return length;
}

int Drawstackcomment(const Dumpdescriptor& d, char* text, char* mask, int* flags) {
  std::memset(mask, 0, TABLE_MAXCHARS);
  const uint32_t line = gPaint.line;
  Textbuilder out(std::span<char>(text, TEXTLEN));
  *flags = 0;
  const Stackstate& s = Stack();
  const bool live = Haslivethread(d);
  char buffer[TEXTLEN];
  if (s.threaddata) {
    if (const char* comment = Threaddatacomment(line - d.base, buffer)) out.add(comment);
  } else if (const int place = Sehplace(line); place == 1) {
    out.add(Wholedword() && Linedword() == kNoseh ? "End of SEH chain" : "Pointer to next SEH record");
  } else if (place == 2) {
    out.add("SE handler");
  } else if (live && Inblock(d, Esp()) && Wholedword() && line >= Esp()) {
    const int word = static_cast<int>((line - Esp()) / 4);
    Calldecode& call = Mutablestack().call;
    char argument[TEXTLEN] = "";
    char argumentmask[TEXTLEN] = {};
    const int length = std::clamp(Decodecallargument(&call, word, argument, argumentmask, 0), 0, TEXTLEN - 2);
    if (length > 0) {
      char glyph = GLYPH_END;
      char following[TEXTLEN];
      if (word == 0 && call.byjump)
        glyph = GLYPH_BEGIN;
      else if (call.continues || Decodecallargument(&call, word + 1, following, nullptr, 0) > 0)
        glyph = GLYPH_INSIDE;
      text[0] = glyph;
      mask[0] = CHARATTR_GLYPH;
      std::memcpy(text + 1, argument, static_cast<size_t>(length));
      std::memcpy(mask + 1, argumentmask, static_cast<size_t>(length));
      *flags = DRAWFLAG_MASK | (Lineselected(d) ? DRAWFLAG_SELECTED : 0) | (line < Esp() ? DRAWFLAG_GREY : 0);
      return length + 1;
    }
    uint32_t destination = 0;
    const uint32_t value = Linedword();
    const uint32_t call_ = (s.framelimit == 0 || line >= s.framelimit) ? Paintretaddr(value, &destination) : 0;
    if (call_ != 0) {
      out.add("RETURN to ");
      if (Decoderelativeoffset(value, 0, buffer, TEXTLEN) <= 0)
        Decodeaddress(value, 0, ADDRMODE_THUNKS, buffer, TEXTLEN, nullptr);
      out.add(buffer);
      if (static_cast<int>(out.room()) > kFromroom) {
        Decodeaddress(call_, 0, ADDRMODE_THUNKS, buffer, TEXTLEN, nullptr);
        out.add(" from ").add(buffer);
      }
      if (gHighlightreturns) *flags |= DRAWFLAG_HILITE;
    }
  }
  if (out.empty() && Wholedword()) {
    char comment[TEXTLEN] = "";
    if (Decodeaddress(Linedword(), 0, 0x3CC, buffer, TEXTLEN, comment) > 0 || comment[0]) {
      out.add(comment[0] ? comment : buffer);
    }
  }
  if (Lineselected(d)) *flags |= DRAWFLAG_SELECTED;
  if (live && line < Esp()) *flags |= DRAWFLAG_GREY;
  return out.length();
}
