// Symbolic names of addresses: labels, imports, stubs through imports, module-relative numbers, and the comments that
// name what is stored at an address.
#include <cstring>

#include "base/bytes.h"
#include "base/flags.h"
#include "base/text.h"
#include "codec/disasm/options.h"
#include "codec/walk/codebytes.h"
#include "codec/walk/mapbytes.h"
#include "karveth/disasm.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/texthelpers.h"

namespace {

constexpr uint32_t kSilentread = MEMMODE_USER | MEMMODE_SILENT;
constexpr int kShortname = 8;
constexpr int kFollowsteps = 10;
constexpr int kStubtargetmode =
    ADDRMODE_OFFSET | ADDRMODE_THUNKS | ADDRMODE_NONUMBER | ADDRMODE_ALLOCATED;  // how a stub's target is named

// The bytes at an address within its memory block, read once.
struct Peek {
  uint8_t bytes[256];
  uint32_t count = 0;
  bool read = false;
  void fill(uint32_t address) {
    if (read) return;
    read = true;
    const Memoryblock* block = Findmemory(address);
    if (!block) return;
    const uint32_t room = block->base + block->size - address;
    const uint32_t want = room < sizeof bytes ? room : sizeof bytes;
    count = want && Readmemory(bytes, address, want, kSilentread) ? want : 0;
  }
  bool stub() const { return count > 5 && bytes[0] == kJumpthrough[0] && bytes[1] == kJumpthrough[1]; }
  uint32_t dword(uint32_t offset) const { return Load<uint32_t>(bytes + offset); }
};

bool Inmodule(const Module* module, uint32_t address) {
  return module && address >= module->base && address - module->base < module->size;
}

std::string_view Shortname(const Module* module) {
  return Fieldtext(std::span<const char>(module->shortname, kShortname));
}

// The symbol of a labelled address, false when it has no label.
bool Labelsymbol(uint32_t address, uint32_t reference, int mode, Textbuilder& symbol, int& labeltype) {
  char name[TEXTLEN];
  labeltype = Findlabel(address, name);
  if (labeltype == 0) return false;
  if (labeltype == NAMETYPE_CONST) {
    symbol.addf("<%s.%s>", Lowercase() ? "const" : "CONST", name);
    return true;
  }
  const bool import = labeltype == NAMETYPE_IMPORT;
  const bool nomodule = (mode & ADDRMODE_NOMODULE) != 0;
  const Module* module = import || (nomodule && !(mode & ADDRMODE_OFFSET)) ? nullptr : Findmodule(address);
  if ((mode & ADDRMODE_OFFSET) && module &&
      !(address >= module->codebase && address - module->codebase < module->codesize))
    symbol.add(Lowercase() ? "offset " : "OFFSET ");
  const bool bracket = labeltype == NAMETYPE_LABEL || import;
  if (bracket) symbol.add('<');
  if (import) {
    symbol.add('&');
  } else if (module && !nomodule && (!(mode & ADDRMODE_LOCALMODULE) || !Inmodule(module, reference))) {
    symbol.add(Shortname(module)).add('.');
  }
  symbol.add(name);
  if (bracket) symbol.add('>');
  return true;
}

// The symbol of an address without a label: a stub through an import, or a number.
bool Numbersymbol(uint32_t address, uint32_t reference, int mode, Textbuilder& symbol, Peek& peek) {
  const Memoryblock* block = Findmemory(address);
  if (!block && (mode & ADDRMODE_ALLOCATED)) return false;
  const Module* module = Findmodule(address);
  if ((mode & ADDRMODE_SAMEMODULE) && !(module && Inmodule(module, reference))) return false;
  if ((mode & ADDRMODE_INMODULE) && !module) return false;
  if (mode & ADDRMODE_THUNKS) peek.fill(address);
  if ((mode & ADDRMODE_THUNKS) && peek.stub()) {
    const uint32_t slot = peek.dword(2);
    char name[TEXTLEN];
    if (Findname(slot, NAMETYPE_IMPORT, name) > 0) {
      symbol.addf("<%s.&%s>", Lowercase() ? "jmp" : "JMP", name);
      return true;
    }
    uint32_t target = 0;
    if ((mode & ADDRMODE_EXPORTTHUNK) && Readmemory(&target, slot, 4, kSilentread) == 4 &&
        Findname(target, NAMETYPE_EXPORT, name) > 0) {
      if (const Module* owner = Findmodule(target)) {
        symbol.addf("<%s.&%.*s.%s>", Lowercase() ? "jmp" : "JMP", static_cast<int>(Shortname(owner).size()),
                    Shortname(owner).data(), name);
        return true;
      }
    }
  }
  if (mode & ADDRMODE_NONUMBER) return false;
  if (module && !((mode & ADDRMODE_LOCALMODULE) && Inmodule(module, reference)) && !(mode & ADDRMODE_NOMODULE))
    symbol.add(Shortname(module)).add('.');
  symbol.hex(address, 8);
  return true;
}

// "ASCII 05,"Hello"": a count byte and that many characters.
void Writepascal(const Peek& peek, uint32_t count, Textbuilder& comment) {
  comment.addf("ASCII %02X,", count);
  comment.advance(
      static_cast<size_t>(Stringtotext(reinterpret_cast<const char*>(peek.bytes + 1), static_cast<int>(count),
                                       comment.tail().data(), static_cast<int>(comment.room() + 1))));
}

void Textcomment(uint32_t address, int type, const Peek& peek, Textbuilder& comment) {
  const uint32_t count = peek.count;
  if (count <= 3 || Iscommandstart(static_cast<uint8_t>(type))) return;
  const uint8_t* bytes = peek.bytes;
  const int firstclass = Isreturnorjump(bytes[0]) ? 0 : IstextA(bytes[0]);
  bool national = firstclass == CHARCLASS_NATIONAL;
  uint32_t run = 1;
  while (run < count && IstextA(bytes[run])) {
    national |= IstextA(bytes[run]) == CHARCLASS_NATIONAL;
    run++;
  }
  // Bytes under a fixup are an address, not text.
  if (run > 1) {
    if (const Fixup* fixup = Findfixup(nullptr, address)) {
      if (fixup->address <= address)
        run = 0;
      else if (fixup->address < address + run)
        run = fixup->address - address;
    }
  }
  const auto punctuation = [&](uint32_t i) { return (IstextA(bytes[i]) & CHARCLASS_PUNCTUATION) != 0; };
  const auto plaincount = [&](uint32_t c) {
    for (uint32_t i = 1; i <= c && i < count; i++)
      if (punctuation(i)) return false;
    return true;
  };
  const uint32_t c = bytes[0];
  const bool closed = firstclass != 0 && run >= 2 && !(run < count && bytes[run] != 0);
  if (!closed) {
    if (gPascalstrings && run >= 1 && c >= 2 && c + 1 <= run && (!punctuation(1) || bytes[1] + 1u > run) &&
        (c >= 4 || plaincount(c)))
      Writepascal(peek, c, comment);
    return;
  }
  bool text = count < 4;
  if (!text) {
    const uint32_t pointer = peek.dword(0);
    const Module* module = Findmodule(address);
    const bool outside = (module && !Inmodule(module, pointer)) || !Findmemory(pointer);
    bool anypunctuation = false;
    for (uint32_t i = 0; i < (run >= 3 ? 4u : 3u); i++) anypunctuation |= punctuation(i);
    text = outside || (!anypunctuation && (run > 4 || !national));
  }
  if (!text) return;
  if (gPascalstrings && c >= 2 && c <= 15 && c < run && bytes[1] + 1u > run && (c >= 4 || plaincount(c))) {
    Writepascal(peek, c, comment);
  } else if (run > 2 || !national) {
    comment.add("ASCII ");
    comment.advance(static_cast<size_t>(Stringtotext(reinterpret_cast<const char*>(bytes), static_cast<int>(run),
                                                     comment.tail().data(), static_cast<int>(comment.room() + 1))));
  }
}

void Unicodecomment(const Peek& peek, Textbuilder& comment) {
  if (peek.count <= 7) return;
  const uint8_t* bytes = peek.bytes;
  auto character = [&](uint32_t i) { return static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8)); };
  if (!IstextW(character(0))) return;
  uint32_t length = 0;
  while (length + 1 < peek.count && length < 200 && IstextW(character(length))) length += 2;
  const bool zero = length + 1 < peek.count && character(length) == 0;
  if (length <= 3 || !(length + 1 >= peek.count || length > 15 || zero)) return;
  char narrow[128];
  const uint32_t characters = length / 2;
  for (uint32_t i = 0; i < characters; i++) narrow[i] = static_cast<char>(bytes[2 * i]);
  comment.add("UNICODE ");
  comment.advance(static_cast<size_t>(
      Stringtotext(narrow, static_cast<int>(characters), comment.tail().data(), static_cast<int>(comment.room() + 1))));
}

void Writecomment(uint32_t address, int mode, int labeltype, bool stubsymbol, Peek& peek, char* buffer) {
  Textbuilder comment(Textspan(buffer));
  if (labeltype == NAMETYPE_LABEL) {
    char exportname[TEXTLEN];
    if (Findname(address, NAMETYPE_EXPORT, exportname) > 0) {
      if (const Module* module = Findmodule(address))
        comment.addf("%.*s.%.*s", static_cast<int>(Shortname(module).size()), Shortname(module).data(), 246,
                     exportname);
      else
        comment.add(exportname);
      return;
    }
  }
  int type = 0;
  if (mode & (ADDRMODE_STRINGS | ADDRMODE_ENTRY)) {
    if (const uint8_t* decode = Finddecode(address, nullptr)) type = *decode & ANA_TYPEMASK;
    peek.fill(address);
  }
  if (!stubsymbol && (mode & ADDRMODE_THUNKS)) {
    peek.fill(address);
    if (peek.stub()) {
      uint32_t target = 0;
      if (Readmemory(&target, peek.dword(2), 4, kSilentread) == 4 && Findlabel(target, nullptr) > 0) {
        comment.add(Lowercase() ? "jmp to " : "JMP to ");
        char symbol[TEXTLEN];
        if (Decodeaddress(target, 0, kStubtargetmode, symbol, 249, nullptr) > 0) comment.add(symbol);
        return;
      }
    }
  }
  // On the 9x family a system DLL's exports are reached through PUSH target / JMP into the system area.
  if (!Windowsnt() && !stubsymbol && (mode & ADDRMODE_THUNKS)) {
    peek.fill(address);
    const std::optional<uint32_t> pushed = Systemstubtarget(peek.bytes, peek.count, address);
    if (pushed && Findlabel(*pushed, nullptr) > 0) {
      comment.add(Lowercase() ? "thunk to " : "Thunk to ");
      char symbol[TEXTLEN];
      if (Decodeaddress(*pushed, 0, kStubtargetmode, symbol, 247, nullptr) > 0) comment.add(symbol);
      return;
    }
  }
  if (mode & ADDRMODE_STRINGS) {
    Textcomment(address, type, peek, comment);
    if (comment.empty() && !Iscommandstart(static_cast<uint8_t>(type))) Unicodecomment(peek, comment);
  }
  if (comment.empty() && (mode & ADDRMODE_ENTRY) && type == ANA_CALLDEST) comment.add("Entry address");
}

}  // namespace

int Decodeaddress(uint32_t address, uint32_t reference, int mode, char* symbol, int symbollength, char* comment) {
  if (comment) comment[0] = '\0';
  if (!symbol || symbollength < 2) return 0;
  symbol[0] = '\0';
  char full[2 * TEXTLEN];
  Textbuilder text(full);
  Peek peek;
  int labeltype = 0;
  bool stubsymbol = false;
  if (!Labelsymbol(address, reference, mode, text, labeltype)) {
    if (address == 0 && (mode & ADDRMODE_ALLOCATED)) return 0;
    Numbersymbol(address, reference, mode, text, peek);
    stubsymbol = text.view().find('&') != std::string_view::npos;
  }
  const int commentmode = labeltype != 0 ? mode & ~ADDRMODE_ENTRY : mode;
  if (comment) Writecomment(address, commentmode, labeltype, stubsymbol, peek, comment);
  // A symbol that does not fit is cut, with as many dots at its end as there is room for.
  int length = text.length();
  if (length >= symbollength) {
    length = symbollength - 1;
    std::memcpy(symbol, full, static_cast<size_t>(length));
    for (int i = std::max(0, length - 3); i < length; i++) symbol[i] = '.';
    symbol[length] = '\0';
    return length;
  }
  std::memcpy(symbol, full, static_cast<size_t>(length) + 1);
  return length;
}

int Decoderelativeoffset(uint32_t address, int mode, char* text, int textlength) {
  if (!text || textlength < 24) return 0;
  text[0] = '\0';
  const Module* module = Findmodule(address);
  if (!module || !module->analysismap || address < module->codebase || address - module->codebase >= module->codesize)
    return 0;
  const uint8_t* map = module->analysismap;
  uint32_t offset = address - module->codebase;
  for (;;) {
    const uint8_t position = map[offset] & ANA_PROCMASK;
    if (position == 0) return 0;
    if (position == ANA_PROCSTART) break;
    if (offset == 0) return 0;
    offset--;
  }
  const uint32_t start = module->codebase + offset;
  if (Hasflag(mode, RELATIVE_NOTFIRST) && start == address) return 0;
  char name[TEXTLEN];
  const int type = Findlabel(start, name);
  if (type != NAMETYPE_LABEL && type != NAMETYPE_EXPORT && type != NAMETYPE_LIBRARY) return 0;
  Textbuilder out(std::span<char>(text, static_cast<size_t>(textlength)));
  if (!Hasflag(mode, RELATIVE_NOMODULE)) out.add(Shortname(module)).add('.');
  // The name takes what the offset and the terminator leave.
  const uint32_t delta = address - start;
  const int offsetroom = delta ? 10 : 0;
  const int room = std::max(0, textlength - 1 - out.length() - offsetroom);
  out.add(std::string_view(name).substr(0, static_cast<size_t>(room)));
  if (delta) {
    out.add('+');
    int digits = 1;
    while (digits < 8 && (delta >> (4 * digits))) digits++;
    if (digits < 8 && ((delta >> (4 * (digits - 1))) & 0xF) >= 10) out.add('0');
    out.hex(delta);
  }
  return out.length();
}

uint32_t Followcall(uint32_t address) {
  if (address == 0 || address == 0xFFFFFFFF) return 0;
  const Module* start = Findmodule(address);
  bool left = false;
  for (int step = 0; step < kFollowsteps; step++) {
    uint8_t bytes[kSystemstubsize];
    if (Readmemory(bytes, address, sizeof bytes, kSilentread) != sizeof bytes) return address;
    uint32_t next;
    std::optional<uint32_t> pushed;
    if (bytes[0] == kJumpthrough[0] && bytes[1] == kJumpthrough[1]) {
      if (Readmemory(&next, Load<uint32_t>(bytes + 2), 4, kSilentread) != 4) return address;
    } else if (bytes[0] == kJumprelative) {
      next = address + 5 + Load<uint32_t>(bytes + 1);
    } else if (address >= kSystemarea && !Findmodule(address) &&
               (pushed = Systemstubtarget(bytes, sizeof bytes, address))) {
      next = *pushed;
    } else {
      return address;
    }
    if (Findmodule(next) != start) left = true;
    address = next;
    if (left && Findname(next, NAMETYPE_EXPORT, nullptr) > 0) return address;
  }
  return address;
}
