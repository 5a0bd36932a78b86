// Drawdumpline: one cell of one line of a dump. A paint first reads the visible range once into a cache; every cell
// is then formatted from the cache, so that drawing a pane costs one read of the debuggee however many cells it has.
#include "views/dump/lineformat.h"
#include "views/dump/paintstate.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "base/buffer.h"
#include "base/flags.h"
#include "base/float80.h"
#include "base/text.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "karveth/breakpoints.h"
#include "karveth/debuginfo.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/runtrace.h"
#include "karveth/session.h"
#include "karveth/texthelpers.h"
#include "karveth/threads.h"
#include "views/dump/dumptype.h"

Paintstate gPaint;

namespace {

constexpr uint32_t kCachekeeplimit = 0x10000;  // a larger cache is given back once a paint needs less
constexpr uint32_t kProfilelimit = 0x10000;    // counters of a profile array at most
constexpr int kSymbollength = 232;
constexpr int kAddresscolumn = 8;  // the relative form and a label are padded to this many characters

enum Labelmode { LABELMODE_AFTER = 0, LABELMODE_BEFORE = 1, LABELMODE_INSTEAD = 2 };

Dumpdescriptor* Descriptorof(void* item) {
  auto* table = static_cast<Tablewindow*>(item);
  return table ? static_cast<Dumpdescriptor*>(table->rows.items) : nullptr;
}

bool Selected(const Dumpdescriptor& d, uint32_t address, uint32_t length) {
  return address < d.selend && uint64_t{address} + length > d.selstart;
}
bool Registersvalid(const Dumpdescriptor& d) {
  return !Isfiledump(d) && d.threadid != 0 && gPaint.thread && gPaint.thread->registersvalid;
}

// Reads debuggee memory; a range that is not readable to its end is cut at the first page that fails.
uint32_t Readvisible(uint8_t* buffer, uint32_t address, uint32_t length) {
  constexpr uint32_t mode = MEMMODE_USER | MEMMODE_SILENT;
  if (Readmemory(buffer, address, length, mode) == length) return length;
  uint32_t done = 0;
  while (done < length) {
    const uint32_t piece = std::min(length - done, MEMORY_PAGESIZE - (address + done) % MEMORY_PAGESIZE);
    if (Readmemory(buffer + done, address + done, piece, mode) != piece) break;
    done += piece;
  }
  return done;
}

// The profile counts of the range for a disassembly in the profile comment mode. The array is kept between paints
// while it covers the range, and given back when the range outgrows it or the run trace is empty.
void Prepareprofile(const Dumpdescriptor& d, uint32_t kind, uint32_t length) {
  std::vector<uint32_t>& profile = gPaint.profile;
  if (profile.size() < length || profile.size() > kProfilelimit || Runtracesize() == 0) {
    std::vector<uint32_t>().swap(profile);
  }
  const bool wanted = kind == DUMPTYPE_DISASM && d.commentmode == DUMPCOMMENT_PROFILE;
  if (!wanted) return;
  if (profile.empty() && length > 0 && length <= kProfilelimit && Runtracesize() > 1) profile.assign(length, 0);
  if (!profile.empty()) Getruntraceprofile(gPaint.start, static_cast<uint32_t>(profile.size()), profile.data());
}

void Prepare(Dumpdescriptor& d, int rows) {
  const uint32_t kind = Dumpkind(d.dumptype);
  const bool walked = !Isfixedkind(kind);
  const uint32_t n = std::max<uint32_t>(Dumpitemcount(d.dumptype), 1);
  const uint32_t s = walked ? DUMPLINE_COMMANDBYTES : std::max<uint32_t>(Dumpitemsize(d.dumptype), 1);
  uint32_t start = d.firstaddr;
  uint64_t length = 0;
  if (kind == DUMPTYPE_SPECIAL) {
    start = d.base;
    length = d.size;
  } else if (Inblock(d, start)) {
    length = std::min<uint64_t>(uint64_t{s} * n * static_cast<uint32_t>(rows), d.base + uint64_t{d.size} - start);
  }
  gPaint.decode = nullptr;
  gPaint.module = nullptr;
  gPaint.fixup = nullptr;
  gPaint.highlighting = 0;
  if (kind == DUMPTYPE_DISASM && !Showsbackup(d) && d.table.highlighting >= 0 &&
      d.table.highlighting <= DUMPLINE_MAXSCHEME) {
    gPaint.highlighting = d.table.highlighting;
  }
  const bool reuse = gPaint.cache && gPaint.cache.size() >= length &&
                     (gPaint.cache.size() <= kCachekeeplimit || length > kCachekeeplimit);
  if (!reuse) gPaint.cache = Bytebuffer(length);
  if (!gPaint.cache) length = 0;
  if (!d.backup) Setdumpbackupview(&d, 0);

  gPaint.start = start;
  uint32_t read = 0;
  if (length == 0) {
  } else if (Showsbackup(d)) {
    std::memcpy(gPaint.cache.data(), d.backup + (start - d.base), length);
    read = static_cast<uint32_t>(length);
  } else if (Isfiledump(d)) {
    std::memcpy(gPaint.cache.data(), d.filecopy + (start - d.base), length);
    read = static_cast<uint32_t>(length);
  } else {
    read = Readvisible(gPaint.cache.data(), start, static_cast<uint32_t>(length));
    if (read > 0) {
      gPaint.fixup = Findfixup(nullptr, start);
      if (kind == DUMPTYPE_DISASM && d.threadid != 0) {
        gPaint.module = Findmodule(start);
        uint32_t left = 0;
        gPaint.decode = Finddecode(start, &left);
        if (left < read) gPaint.decode = nullptr;
      }
    }
  }
  gPaint.length = read;
  Prepareprofile(d, kind, static_cast<uint32_t>(length));
  gPaint.line = gPaint.next = d.firstaddr;
  gPaint.lastrow = -1;
  gPaint.thread = Isfiledump(d) || d.threadid == 0 ? nullptr : Findthread(d.threadid);
  if (kind == DUMPTYPE_DISASM) Preparejumppath(d);
  if (Isaddresskind(kind) && !Showsbackup(d) && !Isfiledump(d)) Preparestack(d);
}

int Disasmmode(const Dumpdescriptor& d, uint32_t* context) {
  int mode = DISASMMODE_REGISTERS;
  *context = d.threadid;
  if (Isfiledump(d)) {
    mode = DISASMMODE_TEXT;
  } else if (d.threadid != 0 && d.runtraceback >= 1) {
    mode = DISASMMODE_RUNTRACE;
    *context = static_cast<uint32_t>(d.runtraceback);
  }
  return mode | gPaint.highlighting << DISASMMODE_SCHEMESHIFT;
}

void Emptyresult() { gPaint.result.dump[0] = gPaint.result.text[0] = gPaint.result.comment[0] = '\0'; }

// Decodes the command or structure item at gPaint.line and sets where the next line starts. A line that could not
// be read (the debuggee has ended, or a page of the block is unreadable) takes one byte, so that the rows below it
// keep addresses of their own.
void Decodeline(const Dumpdescriptor& d, uint32_t kind) {
  const uint32_t line = gPaint.line;
  gPaint.next = line + 1;
  if (!Incache(line) || (kind == DUMPTYPE_SPECIAL && !d.decoder)) {
    Emptyresult();
    return;
  }
  const uint32_t offset = line - gPaint.start;
  uint32_t taken = 0;
  if (kind == DUMPTYPE_DISASM) {
    uint32_t context = 0;
    const int mode = Disasmmode(d, &context);
    taken = Disasm(gPaint.cache.data() + offset, gPaint.length - offset, line,
                   gPaint.decode ? gPaint.decode + offset : nullptr, &gPaint.result, mode, context);
  } else {
    taken = d.decoder(gPaint.cache.data(), gPaint.start, gPaint.length, line, &gPaint.result, DUMPDECODE_TEXTS);
  }
  gPaint.next = line + std::max<uint32_t>(taken, 1);
}

// Moves the line state to a visible row. Rows come in increasing order, but rows outside the painted area are not
// asked for, so a walked kind decodes the lines between.
void Steptorow(Dumpdescriptor& d, int row) {
  if (row == gPaint.lastrow) return;
  const uint32_t kind = Dumpkind(d.dumptype);
  if (Isfixedkind(kind)) {
    gPaint.line = d.firstaddr + static_cast<uint32_t>(row) * Dumplinestep(d.dumptype);
  } else {
    if (row < gPaint.lastrow) {  // a copy may start again from the top
      gPaint.next = d.firstaddr;
      gPaint.lastrow = -1;
    }
    for (int passed = gPaint.lastrow; passed < row; ++passed) {
      gPaint.line = gPaint.next;
      Decodeline(d, kind);
    }
  }
  gPaint.lastrow = row;
  d.lastaddr = gPaint.line;
}

bool Lineselected(const Dumpdescriptor& d, uint32_t kind) {
  const uint32_t line = gPaint.line;
  if (!Isfixedkind(kind)) return d.selstart < gPaint.next && line < d.selend;
  const uint32_t s = kind == DUMPTYPE_ADDRESS ? 4 : 1;
  return d.selstart < uint64_t{line} + s && line < d.selend;
}

// The text of a cell, at most TABLE_MAXCHARS characters.
Textbuilder Celltext(char* text) { return Textbuilder(std::span<char>(text, TABLE_MAXCHARS + 1)); }

// ---- Column 0 ------------------------------------------------------------------------------------------------------

int Symbolof(const Dumpdescriptor& d, uint32_t kind, char* symbol) {
  symbol[0] = '\0';
  if (Isfiledump(d)) return 0;
  const uint32_t line = gPaint.line;
  if (Isaddresskind(kind) && gShowlocalnamesinstack && Registersvalid(d)) {
    const Registers& r = gPaint.thread->registers;
    const int32_t offset = static_cast<int32_t>(line - r.general[5]);
    const int length = Getbprelname(nullptr, r.eip, offset, symbol, TEXTLEN);
    if (length > 0 && !(length == 1 && symbol[0] == ' ')) return length;
    symbol[0] = '\0';
  }
  const int mode = gLabelwithmodule ? 0x2C : 0x2E;
  return std::max(Decodeaddress(line, 0, mode, symbol, kSymbollength, nullptr), 0);
}

void Addrelative(const Dumpdescriptor& d, Textbuilder& out, int* flags) {
  const uint32_t line = gPaint.line;
  const std::string_view name = Fieldtext(d.relname);
  if (line > d.relbase) {
    out.add(name).add('+').hex(line - d.relbase);
  } else if (line < d.relbase) {
    out.add(name).add('-').hex(d.relbase - line);
  } else {
    out.add(name).add(" ==>");
    if (Hasflag(*flags, DRAWFLAG_GREY)) *flags = (*flags & ~DRAWFLAG_GREY) | DRAWFLAG_HILITE;
  }
  out.padto(kAddresscolumn).add(' ');
}

void Addbreakpointmark(uint32_t line, Textbuilder& out, int* flags) {
  if (!Getactivebreakpoint(line)) return;
  *flags = (*flags & ~(DRAWFLAG_HILITE | DRAWFLAG_SELECTED)) | DRAWFLAG_HILITEBK;
  char condition[TEXTLEN];
  const bool hascondition = Findname(line, NAMETYPE_BPCONDITION, condition) > 0;
  char other[TEXTLEN];
  const bool haslog = Findname(line, NAMETYPE_BPLOG, other) > 0 || Findname(line, NAMETYPE_BPCOMMANDS, other) > 0;
  if (!hascondition && !haslog) return;
  if (!hascondition && Findname(line, NAMETYPE_BPEXPLANATION, condition) <= 0) condition[0] = '\0';
  out.add(' ').add(condition);
  *flags |= DRAWFLAG_SELECTED;
}

int Drawaddress(const Dumpdescriptor& d, uint32_t kind, char* text, int* flags) {
  char symbol[TEXTLEN];
  const bool hassymbol = Symbolof(d, kind, symbol) > 0;
  const bool marksline = !Isfixedkind(kind) || Isaddresskind(kind);
  *flags = marksline && Lineselected(d, kind) ? DRAWFLAG_SELECTED : DRAWFLAG_GREY;
  if (hassymbol && gHighlightsymboliclabels && *flags == DRAWFLAG_GREY) *flags = DRAWFLAG_HILITE;
  Textbuilder out = Celltext(text);
  const uint32_t line = gPaint.line;
  if (Inblock(d, line)) {
    const int labelmode = gLabeldisplaymode;
    if (hassymbol && (labelmode == LABELMODE_BEFORE || labelmode == LABELMODE_INSTEAD)) {
      out.add(symbol).padto(kAddresscolumn).add(' ');
    }
    if (!(hassymbol && labelmode == LABELMODE_INSTEAD)) {
      if (d.relbase != 0) Addrelative(d, out, flags);
      out.hex(line, 8);
    }
    if (hassymbol && labelmode == LABELMODE_AFTER) out.padto(kAddresscolumn).add(' ').add(symbol);
  }
  if (Registersvalid(d)) {
    const Registers& r = gPaint.thread->registers;
    const bool ateip = kind == DUMPTYPE_DISASM && line == r.eip && gRunstatus != RUNSTATUS_RUNNING;
    const bool atesp = Isaddresskind(kind) && r.general[4] - line < Dumplinestep(d.dumptype);
    if (ateip || atesp) *flags = DRAWFLAG_INVERSE;
  }
  if (kind == DUMPTYPE_DISASM && d.threadid != 0 && !Isfiledump(d)) Addbreakpointmark(line, out, flags);
  return out.length();
}

// ---- Data columns --------------------------------------------------------------------------------------------------

uint8_t Bytemask(const Dumpdescriptor& d, uint32_t address, uint32_t length) {
  uint8_t mask = 0;
  if (Selected(d, address, length)) mask |= CHARATTR_SELECTED;
  for (uint32_t i = 0; i < length; ++i) {
    if (Changed(d, address + i)) {
      mask |= CHARATTR_HILITE;
      break;
    }
  }
  return mask;
}

int Drawhex(const Dumpdescriptor& d, char* text, char* mask, int* flags) {
  const uint32_t n = Dumpitemcount(d.dumptype);
  int length = 0;
  for (uint32_t i = 0; i < n && length + 3 <= TABLE_MAXCHARS; ++i) {
    const uint32_t address = gPaint.line + i;
    uint8_t attribute = Bytemask(d, address, 1);
    if (Incache(address)) {
      const uint8_t value = Cached(address);
      text[length] = Hexdigit(value >> 4);
      text[length + 1] = Hexdigit(value);
      if (Dumpbyteinfixup(d, address)) attribute |= CHARATTR_UNDERLINE;
    } else {
      text[length] = text[length + 1] = ' ';
    }
    text[length + 2] = ' ';
    std::memset(mask + length, attribute, 3);
    if (i % 4 == 3) mask[length + 2] = static_cast<char>(attribute | CHARATTR_GLYPH);
    length += 3;
  }
  *flags = DRAWFLAG_MASK;
  return length;
}

char Asciiof(uint8_t value) {
  switch (value) {
    case 0:
    case '\n':
    case '\r':
    case '\f':
    case '\t': return '.';
    default: return gAsciionlyprintable && !IstextA(value) ? '.' : static_cast<char>(value);
  }
}

// The whole cell of an address-with-text kind is selected rather than single characters.
void Liftselection(char* mask, int length, int* flags) {
  bool any = false;
  for (int i = 0; i < length; ++i) {
    any = any || Hasflag(static_cast<uint8_t>(mask[i]), CHARATTR_SELECTED);
    mask[i] = static_cast<char>(mask[i] & ~CHARATTR_SELECTED);
  }
  if (any) *flags |= DRAWFLAG_SELECTED;
}

int Drawascii(const Dumpdescriptor& d, uint32_t kind, char* text, char* mask, int* flags) {
  const int n = std::min<int>(static_cast<int>(Dumpitemcount(d.dumptype)), TABLE_MAXCHARS);
  for (int i = 0; i < n; ++i) {
    const uint32_t address = gPaint.line + static_cast<uint32_t>(i);
    text[i] = Incache(address) ? Asciiof(Cached(address)) : ' ';
    mask[i] = static_cast<char>(Bytemask(d, address, 1));
  }
  if (n < TABLE_TEXTSIZE) text[n] = '\0';
  *flags = DRAWFLAG_MASK;
  if (kind == DUMPTYPE_ADDRASCII) Liftselection(mask, n, flags);
  return n;
}

uint16_t Unicodeof(uint16_t value) {
  switch (value) {
    case 0:
    case '\t':
    case '\n':
    case '\f':
    case '\r':
    case 0xFEFF:
    case 0xFFFE:
    case 0xFFFF: return u'.';
    default: return value;
  }
}

int Drawunicode(const Dumpdescriptor& d, uint32_t kind, char* text, char* mask, int* flags) {
  const uint32_t characters = Dumpitemcount(d.dumptype) * Dumpitemsize(d.dumptype) / 2;
  const int n = static_cast<int>(std::min<uint32_t>(characters, TABLE_MAXCHARS));
  for (int i = 0; i < n; ++i) {
    const uint32_t address = gPaint.line + 2 * static_cast<uint32_t>(i);
    uint16_t character = u' ';
    uint8_t attribute = Selected(d, address, 2) ? CHARATTR_SELECTED : 0;
    if (Incache(address) && Incache(address + 1)) {
      character = Unicodeof(static_cast<uint16_t>(Cached(address) | Cached(address + 1) << 8));
      if (Changed(d, address) || Changed(d, address + 1)) attribute |= CHARATTR_HILITE;
    } else if (Incache(address)) {
      character = u'?';
      attribute |= CHARATTR_GREY;
      if (Changed(d, address)) attribute |= CHARATTR_HILITE;
    }
    std::memcpy(text + 2 * i, &character, 2);
    mask[i] = static_cast<char>(attribute);
  }
  *flags = DRAWFLAG_MASK | DRAWFLAG_UNICODE;
  if (kind == DUMPTYPE_ADDRUNICODE) Liftselection(mask, n, flags);
  return n;
}

uint32_t Littleendian(uint32_t address, uint32_t size) {
  uint32_t value = 0;
  for (uint32_t i = std::min<uint32_t>(size, 4); i-- > 0;) value = value << 8 | Cached(address + i);
  return value;
}

// One integer or float item, right-aligned in its field of `width` characters with a blank after it.
void Formatitem(uint32_t kind, uint32_t address, uint32_t size, int width, Textbuilder& out) {
  const int field = width - 1;
  if (kind == DUMPTYPE_FLOAT) {
    char number[TEXTLEN];
    uint8_t bytes[10] = {};
    for (uint32_t i = 0; i < size && i < sizeof bytes; ++i) bytes[i] = Cached(address + i);
    if (size == 4) {
      float value;
      std::memcpy(&value, bytes, 4);
      Printfloat4(number, value);
    } else if (size == 8) {
      double value;
      std::memcpy(&value, bytes, 8);
      Printfloat8(number, value);
    } else {
      Float80 stored;
      std::memcpy(stored.bytes, bytes, 10);
      Printfloat10(number, Fromfloat80(stored));
    }
    out.addf("%*s ", field, number);
    return;
  }
  const uint32_t value = Littleendian(address, size);
  if (size == 2) {
    if (kind == DUMPTYPE_SIGNED)
      out.addf("%*hi ", field, static_cast<short>(value));
    else if (kind == DUMPTYPE_UNSIGNED)
      out.addf("%*hu ", field, static_cast<unsigned short>(value));
    else
      out.repeat(' ', static_cast<size_t>(std::max(width - 5, 0))).hex(value, 4).add(' ');
    return;
  }
  const int32_t extended = size == 1 ? static_cast<int8_t>(value) : static_cast<int32_t>(value);
  if (kind == DUMPTYPE_SIGNED)
    out.addf("%*li ", field, static_cast<long>(extended));
  else if (kind == DUMPTYPE_UNSIGNED)
    out.addf("%*lu ", field, static_cast<unsigned long>(value));
  else
    out.repeat(' ', static_cast<size_t>(std::max(width - 9, 0))).hex(value, 8).add(' ');
}

int Drawnumbers(const Dumpdescriptor& d, uint32_t kind, char* text, char* mask, int* flags) {
  const uint32_t n = Dumpitemcount(d.dumptype);
  const uint32_t s = std::max<uint32_t>(Dumpitemsize(d.dumptype), 1);
  const int width = std::max(d.itemwidth, 1);
  Textbuilder out = Celltext(text);
  for (uint32_t i = 0; i < n && out.length() + width <= TABLE_MAXCHARS; ++i) {
    const uint32_t address = gPaint.line + i * s;
    const int first = out.length();
    if (Incache(address) && Incache(address + s - 1)) {
      Formatitem(kind, address, s, width, out);
    } else if (Incache(address)) {
      out.addf("%*s ", width - 1, "?");
    } else {
      out.repeat(' ', static_cast<size_t>(width));
    }
    out.truncate(static_cast<size_t>(first + width));  // a number wider than its field keeps the columns in place
    out.padto(static_cast<size_t>(first + width));
    std::memset(mask + first, Bytemask(d, address, s), static_cast<size_t>(width));
  }
  *flags = DRAWFLAG_MASK;
  return out.length();
}

// The data and comment columns of the disassembly and structure kinds, the value and comment columns of the address
// kinds: their plain form, with the selection and the changed bytes marked.
int Drawdecoded(const Dumpdescriptor& d, uint32_t kind, int column, char* text, int* flags) {
  const char* source = column == 1 ? gPaint.result.dump : column == 2 ? gPaint.result.text : gPaint.result.comment;
  if (column > 3) source = "";
  if (Lineselected(d, kind)) *flags |= DRAWFLAG_SELECTED;
  if (column != 3 && Bytemask(d, gPaint.line, gPaint.next - gPaint.line) & CHARATTR_HILITE) *flags |= DRAWFLAG_HILITE;
  Textbuilder out = Celltext(text);
  out.add(source);
  return out.length();
}

int Drawcolumn(Dumpdescriptor& d, char* text, char* mask, int* flags, int column) {
  const uint32_t kind = Dumpkind(d.dumptype);
  if (column == 0) return Drawaddress(d, kind, text, flags);
  switch (kind) {
    case DUMPTYPE_HEXASCII:
      return column == 1 ? Drawhex(d, text, mask, flags) : column == 2 ? Drawascii(d, kind, text, mask, flags) : 0;
    case DUMPTYPE_HEXUNICODE:
      return column == 1 ? Drawhex(d, text, mask, flags) : column == 2 ? Drawunicode(d, kind, text, mask, flags) : 0;
    case DUMPTYPE_ASCII: return column == 1 ? Drawascii(d, kind, text, mask, flags) : 0;
    case DUMPTYPE_UNICODE: return column == 1 ? Drawunicode(d, kind, text, mask, flags) : 0;
    case DUMPTYPE_SIGNED:
    case DUMPTYPE_UNSIGNED:
    case DUMPTYPE_HEX:
    case DUMPTYPE_FLOAT: return column == 1 ? Drawnumbers(d, kind, text, mask, flags) : 0;
    case DUMPTYPE_ADDRESS:
      if (column == 1) return Drawstackvalue(d, text, mask, flags);
      return column == 2 ? Drawstackcomment(d, text, mask, flags) : 0;
    case DUMPTYPE_ADDRASCII:
    case DUMPTYPE_ADDRUNICODE:
      if (column == 1) return Drawstackvalue(d, text, mask, flags);
      if (column == 2) {
        return kind == DUMPTYPE_ADDRASCII ? Drawascii(d, kind, text, mask, flags)
                                          : Drawunicode(d, kind, text, mask, flags);
      }
      return column == 3 ? Drawstackcomment(d, text, mask, flags) : 0;
    case DUMPTYPE_DISASM:
      if (column == 1) return Drawdisasmhex(d, text, mask, flags);
      if (column == 2) return Drawdisasmcommand(d, text, mask, flags);
      return column == 3 ? Drawdisasmcomment(d, text, mask, flags) : 0;
    case DUMPTYPE_SPECIAL:
      if (column == 1) return Drawdisasmhex(d, text, mask, flags);
      return Drawdecoded(d, kind, column, text, flags);
    default: return 0;
  }
}

}  // namespace

bool Dumpbyteinfixup(const Dumpdescriptor& d, uint32_t address) {
  if (!gUnderlinefixups || !Inblock(d, address)) return false;
  while (gPaint.fixup && gPaint.fixup->address != 0 && uint64_t{gPaint.fixup->address} + gPaint.fixup->size <= address)
    ++gPaint.fixup;
  return gPaint.fixup && gPaint.fixup->address != 0 && gPaint.fixup->address <= address;
}

Dumppaintrange Lastdumppaintrange() { return {gPaint.start, gPaint.length}; }

extern "C" int Drawdumpline(char* text, char* mask, int* flags, void* item, int column) {
  Dumpdescriptor* d = Descriptorof(item);
  if (!d || !text || !mask || !flags) return 0;
  Tablewindow& table = d->table;
  if (table.rows.count > 0) {
    Prepare(*d, table.rows.count);
    table.rows.count = 0;
  }
  Steptorow(*d, std::max(table.firstrow, 0));
  const int length = std::clamp(Drawcolumn(*d, text, mask, flags, column), 0, int{TABLE_MAXCHARS});
  if ((column != 0 && Hasflag(d->dumptype, DUMPTYPE_BACKUP)) || d->inactive) *flags |= DRAWFLAG_GREY;
  return length;
}
